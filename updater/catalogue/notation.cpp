#include "updater/catalogue/notation.h"

#include <algorithm>
#include <string>
#include <vector>

#include "updater/catalogue/type_text.h"

namespace updater::catalogue {
namespace {

constexpr std::string_view kDot = "\xC2\xB7";       // middle dot, between clauses
constexpr std::string_view kDash = "\xE2\x80\x94";  // em dash, after the table name

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Runs of blanks become one blank; the ends lose theirs.
std::string Squeeze(std::string_view s) {
  std::string out;
  for (char c : Trim(s)) {
    if (IsBlank(c)) {
      if (out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Strips `word` and the blank after it from the front of `s`; false when `s` does not start so.
bool TakeWord(std::string_view& s, std::string_view word) {
  if (s == word) {
    s = {};
    return true;
  }
  if (!StartsWith(s, word) || s.size() == word.size() || !IsBlank(s[word.size()])) return false;
  s = Trim(s.substr(word.size()));
  return true;
}

// One entry (or the product line) with its continuation lines joined, and where it began.
struct LogicalLine {
  int line = 0;
  std::string text;
};

std::vector<LogicalLine> SplitLines(std::string_view text) {
  std::vector<LogicalLine> lines;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    const std::string_view physical = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::string_view body = Trim(physical);
    if (body.empty() || body.front() == '#') continue;
    if (IsBlank(physical.front()) && !lines.empty()) {
      lines.back().text += ' ';
      lines.back().text += body;
    } else {
      lines.push_back({number, std::string(body)});
    }
  }
  return lines;
}

class Parser {
 public:
  // Entries only, as a text after the first one holds them; no count or numbering checks.
  std::vector<Step> ParseEntries(std::string_view text) {
    piece_ = 1;
    for (const LogicalLine& l : SplitLines(text)) ParseEntry(l);
    return std::move(list_.steps);
  }

  ProductList Parse(std::string_view text, std::span<const std::string_view> more) {
    const std::vector<LogicalLine> lines = SplitLines(text);
    if (lines.empty()) Fail(0, "the text holds no product line");
    ParseProductLine(lines.front());
    for (size_t i = 1; i < lines.size(); ++i) ParseEntry(lines[i]);
    for (std::string_view piece : more) {
      ++piece_;
      last_number_ = 0;
      for (const LogicalLine& l : SplitLines(piece)) ParseEntry(l);
    }
    Validate();
    return std::move(list_);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const {
    std::string where = list_.key.empty() ? "catalogue" : list_.key + " list";
    if (piece_ > 0) where += ", part " + std::to_string(piece_ + 1);
    if (line > 0) where += ", line " + std::to_string(line);
    throw CatalogueError(where + ": " + what);
  }

  // Splits at the middle dots that stand outside quotes and brackets.
  std::vector<std::string_view> SplitItems(int line, std::string_view s) const {
    std::vector<std::string_view> items;
    size_t start = 0;
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const char c = s[i];
      if (quoted) {
        if (c == '\\') {
          ++i;
        } else if (c == '"') {
          quoted = false;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        --depth;
      } else if (depth == 0 && s.substr(i, kDot.size()) == kDot) {
        items.push_back(Trim(s.substr(start, i - start)));
        start = i + kDot.size();
      }
    }
    if (quoted) Fail(line, "a quoted text is not closed");
    if (depth != 0) Fail(line, "unbalanced square brackets");
    items.push_back(Trim(s.substr(start)));
    for (std::string_view item : items) {
      if (item.empty()) Fail(line, "an empty clause between middle dots");
    }
    return items;
  }

  int Number(int line, std::string_view s, std::string_view what) const {
    s = Trim(s);
    if (s.empty() || s.size() > 6) Fail(line, "expected " + std::string(what));
    int n = 0;
    for (char c : s) {
      if (c < '0' || c > '9')
        Fail(line, "expected " + std::string(what) + ", found '" + std::string(s) + "'");
      n = n * 10 + (c - '0');
    }
    return n;
  }

  void ParseProductLine(const LogicalLine& l) {
    std::vector<std::string_view> items = SplitItems(l.line, l.text);
    std::string_view first = items.front();
    if (!TakeWord(first, "product") || first.empty() || first.find(' ') != std::string_view::npos) {
      Fail(l.line, "the text must begin with 'product <Key>'");
    }
    list_.key = std::string(first);
    for (size_t i = 1; i < items.size(); ++i) {
      std::string_view item = items[i];
      const std::string_view whole = item;
      if (TakeWord(item, "steps")) {
        declared_steps_ = Number(l.line, item, "a step count after 'steps'");
      } else if (StartsWith(item, "reconnect after ")) {
        item = Trim(item.substr(std::string_view("reconnect after ").size()));
        while (!item.empty()) {
          const size_t comma = item.find(',');
          list_.reconnect_after.push_back(
              Number(l.line, item.substr(0, comma), "step numbers after 'reconnect after'"));
          item =
              comma == std::string_view::npos ? std::string_view() : Trim(item.substr(comma + 1));
        }
      } else if (StartsWith(item, "drop table ")) {
        item = Trim(item.substr(std::string_view("drop table ").size()));
        const size_t blank = item.find(' ');
        if (blank == std::string_view::npos || Trim(item.substr(blank)) != "first") {
          Fail(l.line, "expected 'drop table <Name> first'");
        }
        list_.drop_table_first = std::string(item.substr(0, blank));
      } else if (TakeWord(item, "gauge2")) {
        const size_t blank = item.find(' ');
        if (blank == std::string_view::npos || Trim(item.substr(blank)) != "after each step" ||
            item.front() != '+') {
          Fail(l.line, "expected 'gauge2 +<n> after each step'");
        }
        default_extra_gauge2_ = Number(l.line, item.substr(1, blank - 1), "a count after '+'");
      } else {
        Fail(l.line, "unknown item '" + std::string(whole) + "' on the product line");
      }
    }
    if (declared_steps_ < 0) Fail(l.line, "the product line lacks 'steps <n>'");
  }

  // A column name as written: a bracketed name runs to its first ']', a bare one to a blank.
  std::string_view TakeColumn(int line, std::string_view& s) const {
    s = Trim(s);
    size_t end = 0;
    if (!s.empty() && s.front() == '[') {
      end = s.find(']');
      if (end == std::string_view::npos)
        Fail(line, "column name '" + std::string(s) + "' lacks its ']'");
      ++end;
    } else {
      while (end < s.size() && !IsBlank(s[end])) ++end;
    }
    if (end == 0) Fail(line, "a column name is missing");
    const std::string_view name = s.substr(0, end);
    s = Trim(s.substr(end));
    return name;
  }

  // Splits at `sep` outside parentheses and brackets.
  static std::vector<std::string_view> SplitOutside(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '(' || s[i] == '[') ++depth;
      if (s[i] == ')' || s[i] == ']') --depth;
      if (depth == 0 && s[i] == sep) {
        parts.push_back(Trim(s.substr(start, i - start)));
        start = i + 1;
      }
    }
    parts.push_back(Trim(s.substr(start)));
    return parts;
  }

  // "C1 type1; C2, C3 type2": one clause per column, in the order written.
  void ParseColumnList(int line, Clause::Kind kind, std::string_view s, Step& step) const {
    for (std::string_view group : SplitOutside(s, ';')) {
      const std::vector<std::string_view> names = SplitOutside(group, ',');
      std::string_view last = names.back();
      std::vector<std::string_view> columns;
      for (size_t i = 0; i + 1 < names.size(); ++i) {
        std::string_view one = names[i];
        columns.push_back(TakeColumn(line, one));
        if (!one.empty()) {
          Fail(line, "'" + std::string(names[i]) + "': only the last column of a group has a type");
        }
      }
      columns.push_back(TakeColumn(line, last));
      const std::string type = Squeeze(last);
      if (type.empty()) {
        Fail(line, "step " + std::to_string(step.number) + ": column " +
                       std::string(columns.back()) + " has no type");
      }
      for (std::string_view column : columns) {
        step.clauses.push_back({kind, std::string(column), type, {}});
      }
    }
  }

  // One or more quoted texts, joined; \r \n \t \\ \" are the escapes.
  std::string ParseTexts(int line, std::string_view s) const {
    s = Trim(s);
    if (s.empty() || s.front() != '"') Fail(line, "expected a quoted statement text");
    std::string out;
    while (!s.empty()) {
      if (s.front() != '"') Fail(line, "unexpected '" + std::string(s) + "' after a quoted text");
      out += TakeQuoted(line, s);
    }
    if (out.empty()) Fail(line, "an empty statement text");
    return out;
  }

  // The quoted text at the front of `s`, unescaped; `s` keeps what follows it, trimmed.
  std::string TakeQuoted(int line, std::string_view& s) const {
    std::string out;
    size_t i = 1;
    for (;; ++i) {
      if (i >= s.size()) Fail(line, "a quoted text is not closed");
      const char c = s[i];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      const char e = i + 1 < s.size() ? s[++i] : '\0';
      switch (e) {
        case 'r':
          out += '\r';
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        default:
          Fail(line, std::string("unknown escape '\\") + e + "' in a quoted text");
      }
    }
    s = Trim(s.substr(i + 1));
    return out;
  }

  void ParseStatement(int line, OwnStatement::Path path, std::string_view s, Step& step) const {
    OwnStatement st;
    st.path = path;
    if (TakeWord(s, "if")) {
      if (TakeWord(s, "empty")) {
        st.guard = OwnStatement::Guard::kWhenTableEmpty;
      } else if (TakeWord(s, "missing")) {
        st.guard = OwnStatement::Guard::kWhenTableMissing;
      } else {
        Fail(line, "expected 'if empty' or 'if missing'");
      }
    }
    if (TakeWord(s, "bind")) {
      if (!TakeWord(s, ":p1")) Fail(line, "expected 'bind :p1'");
      if (TakeWord(s, "initial") && TakeWord(s, "password")) {
        st.p1 = OwnStatement::Binding::kInitialPassword;
      } else if (TakeWord(s, "text") && !s.empty() && s.front() == '"') {
        st.p1 = OwnStatement::Binding::kText;
        st.p1_text = TakeQuoted(line, s);
      } else {
        Fail(line, "expected 'bind :p1 initial password' or 'bind :p1 text \"<value>\"'");
      }
    }
    st.text = ParseTexts(line, s);
    const bool has_p1 = st.text.find(":p1") != std::string::npos;
    if (has_p1 != (st.p1 != OwnStatement::Binding::kNone)) {
      Fail(line, "step " + std::to_string(step.number) +
                     (has_p1 ? ": the text names :p1 but binds nothing to it"
                             : ": a value is bound to :p1 but the text has no :p1"));
    }
    Clause c;
    c.kind = Clause::Kind::kStatement;
    c.statement = std::move(st);
    step.clauses.push_back(std::move(c));
  }

  void ParseEntry(const LogicalLine& l) {
    const int line = l.line;
    std::string_view s = l.text;
    const size_t dot = s.find('.');
    const size_t dash = s.find(kDash);
    if (dot == std::string_view::npos || dash == std::string_view::npos || dash < dot) {
      Fail(line, "expected '<n>. <Table> \xE2\x80\x94 ...', found '" +
                     std::string(s.substr(0, 40)) + "'");
    }
    Step step;
    step.number = Number(line, s.substr(0, dot), "a step number before '.'");
    step.table = std::string(Trim(s.substr(dot + 1, dash - dot - 1)));
    if (step.table.empty() || step.table.find(' ') != std::string::npos) {
      Fail(line,
           "step " + std::to_string(step.number) + ": expected one table name before the dash");
    }
    step.extra_gauge2_advances = default_extra_gauge2_;

    enum class Creates { kUnsaid, kYes, kNo } creates = Creates::kUnsaid;
    enum class Count { kDefault, kAt, kNever } count = Count::kDefault;
    bool gauges_said = false;
    bool advance_placed = false;
    const std::string step_name = "step " + std::to_string(step.number);
    for (std::string_view item : SplitItems(line, s.substr(dash + kDash.size()))) {
      const bool column_clause =
          StartsWith(item, "add ") || StartsWith(item, "alter ") || item == "count";
      if (column_clause && creates == Creates::kUnsaid) {
        Fail(line, step_name + ": 'key' or 'no create' must come before the column clauses");
      }
      if (TakeWord(item, "key")) {
        if (creates != Creates::kUnsaid) Fail(line, step_name + ": a second 'key' or 'no create'");
        creates = Creates::kYes;
        const std::string column(TakeColumn(line, item));
        const std::string type = Squeeze(item);
        if (type.empty()) Fail(line, step_name + ": the key " + column + " has no type");
        step.clauses.push_back({Clause::Kind::kCreate, column, type, {}});
      } else if (item == "no create") {
        if (creates != Creates::kUnsaid) Fail(line, step_name + ": a second 'key' or 'no create'");
        creates = Creates::kNo;
      } else if (TakeWord(item, "add")) {
        ParseColumnList(line, Clause::Kind::kAdd, item, step);
      } else if (TakeWord(item, "alter")) {
        ParseColumnList(line, Clause::Kind::kAlter, item, step);
      } else if (item == "count" || item == "no count") {
        if (count != Count::kDefault) Fail(line, step_name + ": the column count is placed twice");
        count = item == "count" ? Count::kAt : Count::kNever;
        if (count == Count::kAt) step.clauses.push_back({Clause::Kind::kCount, "", "", {}});
      } else if (TakeWord(item, "run")) {
        ParseStatement(line, OwnStatement::Path::kCommand, item, step);
      } else if (TakeWord(item, "query")) {
        ParseStatement(line, OwnStatement::Path::kQuery, item, step);
      } else if (item == "no gauges") {
        if (gauges_said) Fail(line, step_name + ": the gauges are set twice");
        gauges_said = true;
        step.extra_gauge2_advances = 0;
        step.advances_gauge1 = false;
      } else if (item == "gauges") {
        if (advance_placed) Fail(line, step_name + ": the gauge advances are placed twice");
        advance_placed = true;
        step.clauses.push_back({Clause::Kind::kAdvance, "", "", {}, 0});
      } else if (StartsWith(item, "gauge2 max ")) {
        item.remove_prefix(std::string_view("gauge2 max ").size());
        step.clauses.push_back(
            {Clause::Kind::kGauge2Reset, "", "", {}, Number(line, item, "a maximum after 'max'")});
      } else if (TakeWord(item, "gauge2")) {
        if (gauges_said) Fail(line, step_name + ": the gauges are set twice");
        gauges_said = true;
        if (item.empty() || item.front() != '+') Fail(line, step_name + ": expected 'gauge2 +<n>'");
        step.extra_gauge2_advances = Number(line, item.substr(1), "a count after 'gauge2 +'");
      } else {
        Fail(line, step_name + ": unknown clause '" + std::string(item) + "'");
      }
    }
    if (creates == Creates::kUnsaid) Fail(line, step_name + ": neither 'key' nor 'no create'");
    if (count == Count::kDefault) {
      // Right after EnsureTable, or at the very start of a step that creates nothing.
      size_t at = 0;
      while (at < step.clauses.size() && step.clauses[at].kind != Clause::Kind::kCreate) ++at;
      at = at == step.clauses.size() ? 0 : at + 1;
      step.clauses.insert(step.clauses.begin() + static_cast<std::ptrdiff_t>(at),
                          Clause{Clause::Kind::kCount, "", "", {}});
    }
    for (const Clause& c : step.clauses) {
      if (c.kind != Clause::Kind::kCreate && c.kind != Clause::Kind::kAdd &&
          c.kind != Clause::Kind::kAlter) {
        continue;
      }
      const std::string fault = TypeTextFault(c.type);
      if (!fault.empty()) Fail(line, step_name + ", column " + c.column + ": " + fault);
    }
    if (step.number < 1) Fail(line, "step numbers start at 1");
    for (const Step& other : list_.steps) {
      if (other.number == step.number) Fail(line, step_name + " appears twice");
    }
    // Within one text the entries run in order; a list written in several texts is put in
    // order afterwards.
    if (last_number_ >= step.number) {
      Fail(line, step_name + " follows step " + std::to_string(last_number_));
    }
    last_number_ = step.number;
    list_.steps.push_back(std::move(step));
  }

  void Validate() {
    std::sort(list_.steps.begin(), list_.steps.end(),
              [](const Step& a, const Step& b) { return a.number < b.number; });
    for (size_t i = 0; i < list_.steps.size(); ++i) {
      const int expected = static_cast<int>(i) + 1;
      if (list_.steps[i].number != expected) {
        piece_ = 0;
        Fail(0, "step " + std::to_string(expected) + " is missing before step " +
                    std::to_string(list_.steps[i].number));
      }
    }
    const int listed = static_cast<int>(list_.steps.size());
    if (listed != declared_steps_) {
      piece_ = 0;
      Fail(0, "the product line declares " + std::to_string(declared_steps_) +
                  " steps but the list has " + std::to_string(listed));
    }
    for (int n : list_.reconnect_after) {
      if (n < 1 || n > listed) {
        Fail(0, "reconnect after step " + std::to_string(n) + ", which the list does not have");
      }
    }
  }

  ProductList list_;
  int piece_ = 0;        // which text is being read: 0 holds the product line
  int last_number_ = 0;  // the last step number read from the current text
  int declared_steps_ = -1;
  int default_extra_gauge2_ = 0;
};

}  // namespace

ProductList ParseList(std::string_view text, std::span<const std::string_view> more) {
  return Parser().Parse(text, more);
}

std::vector<Step> ParseEntries(std::string_view text) {
  return Parser().ParseEntries(text);
}

}  // namespace updater::catalogue
