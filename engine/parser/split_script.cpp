// SplitScript: a script's batches, cut at lines that hold only GO.
#include <array>
#include <cstddef>
#include <string_view>

#include "engine/parser/parser.h"

namespace engine {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool IsGoLine(std::string_view line) {
  std::size_t b = 0, e = line.size();
  while (b < e && IsBlank(line[b])) ++b;
  while (e > b && IsBlank(line[e - 1])) --e;
  return e - b == 2 && (line[b] == 'g' || line[b] == 'G') &&
         (line[b + 1] == 'o' || line[b + 1] == 'O');
}

// What a line leaves open for the next one: a /* comment */ (nested) or a quoted run.
struct ScanState {
  int comment_depth = 0;
  char close_quote = 0;  // ' ] or " while inside a string or quoted identifier
  bool open() const { return comment_depth > 0 || close_quote != 0; }
};

// The characters that can open a comment or a quoted run.
constexpr std::array<bool, 256> kOpeners = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : std::string_view("-/'[\"")) t[c] = true;
  return t;
}();

void ScanLine(std::string_view line, ScanState& st) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!st.open()) {
      // Most of a line is plain text: skip to the next character that may open something.
      while (i < line.size() && !kOpeners[static_cast<unsigned char>(line[i])]) ++i;
      if (i == line.size()) return;
    } else if (st.close_quote != 0) {
      const std::size_t close = line.find(st.close_quote, i);
      if (close == std::string_view::npos) return;
      i = close;
    }
    const char c = line[i];
    const char n = i + 1 < line.size() ? line[i + 1] : '\0';
    if (st.close_quote != 0) {
      if (c == st.close_quote) {
        if (n == st.close_quote) {
          ++i;
        } else {
          st.close_quote = 0;
        }
      }
    } else if (st.comment_depth > 0) {
      if (c == '/' && n == '*') {
        ++st.comment_depth;
        ++i;
      } else if (c == '*' && n == '/') {
        --st.comment_depth;
        ++i;
      }
    } else if (c == '-' && n == '-') {
      return;
    } else if (c == '/' && n == '*') {
      st.comment_depth = 1;
      ++i;
    } else if (c == '\'') {
      st.close_quote = '\'';
    } else if (c == '[') {
      st.close_quote = ']';
    } else if (c == '"') {
      st.close_quote = '"';
    }
  }
}

}  // namespace

std::vector<ScriptBatch> SplitScript(std::string_view script) {
  std::vector<ScriptBatch> out;
  ScanState st;
  std::size_t batch_start = 0, batch_end = 0;
  int batch_line = 1, line_no = 1;
  auto emit = [&](std::size_t end) {
    std::string_view text = script.substr(batch_start, end - batch_start);
    for (char c : text) {
      if (!IsBlank(c) && c != '\r' && c != '\n') {
        out.push_back({text, batch_line});
        return;
      }
    }
  };
  std::size_t pos = 0;
  while (pos < script.size()) {
    // One line: [pos, content_end), then its line end (CR LF, LF or CR).
    std::size_t content_end = pos;
    while (content_end < script.size() && script[content_end] != '\r' &&
           script[content_end] != '\n')
      ++content_end;
    std::size_t next = content_end;
    if (next < script.size()) {
      next +=
          (script[next] == '\r' && next + 1 < script.size() && script[next + 1] == '\n') ? 2 : 1;
    }
    const std::string_view line = script.substr(pos, content_end - pos);
    if (!st.open() && IsGoLine(line)) {
      emit(pos == batch_start ? pos : batch_end);
      batch_start = next;
      batch_line = line_no + 1;
    } else {
      ScanLine(line, st);
      batch_end = content_end;
    }
    pos = next;
    ++line_no;
  }
  emit(script.size());
  return out;
}

}  // namespace engine
