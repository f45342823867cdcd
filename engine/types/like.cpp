// LIKE: the pattern compiles to a list of elements (one character, any one character, a set, or
// any run), matched by dynamic programming over code points with the collation's case folding.
#include <optional>
#include <vector>

#include "engine/types/operations.h"
#include "engine/types/text_util.h"

namespace engine {
namespace {

struct Element {
  enum Kind { kChar, kAny, kRun, kSet } kind = kChar;
  char32_t c = 0;                                     // kChar (folded)
  std::vector<std::pair<char32_t, char32_t>> ranges;  // kSet (folded bounds)
  bool negated = false;                               // kSet
};

// Compiles the pattern; nullopt when it can match nothing (an unclosed '[').
std::optional<std::vector<Element>> Compile(const std::u32string& p,
                                            std::optional<char32_t> escape) {
  std::vector<Element> out;
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    Element e;
    if (escape && c == *escape && i + 1 < p.size()) {
      e.c = text::Fold(p[++i]);
    } else if (c == U'%') {
      e.kind = Element::kRun;
      if (!out.empty() && out.back().kind == Element::kRun) continue;
    } else if (c == U'_') {
      e.kind = Element::kAny;
    } else if (c == U'[') {
      size_t j = i + 1;
      e.kind = Element::kSet;
      if (j < p.size() && p[j] == U'^') {
        e.negated = true;
        ++j;
      }
      bool closed = false;
      bool first = true;
      while (j < p.size()) {
        char32_t s = p[j];
        if (s == U']' && !first) {
          closed = true;
          break;
        }
        first = false;
        if (escape && s == *escape && j + 1 < p.size()) s = p[++j];
        char32_t lo = text::Fold(s);
        char32_t hi = lo;
        if (j + 2 < p.size() && p[j + 1] == U'-' && p[j + 2] != U']') {
          hi = text::Fold(p[j + 2]);
          j += 2;
        }
        e.ranges.emplace_back(lo, hi);
        ++j;
      }
      if (!closed) return std::nullopt;
      i = j;
    } else {
      e.c = text::Fold(c);
    }
    out.push_back(std::move(e));
  }
  return out;
}

bool MatchOne(const Element& e, char32_t c) {
  switch (e.kind) {
    case Element::kChar:
      return e.c == c;
    case Element::kAny:
      return true;
    case Element::kSet: {
      bool in = false;
      for (auto [lo, hi] : e.ranges) in = in || (c >= lo && c <= hi);
      return in != e.negated;
    }
    case Element::kRun:
      return true;
  }
  return false;
}

// Adds the states reachable by letting runs match nothing.
void CloseOverRuns(const std::vector<Element>& pattern, std::string* reach) {
  for (size_t j = 0; j < pattern.size(); ++j) {
    if ((*reach)[j] && pattern[j].kind == Element::kRun) (*reach)[j + 1] = 1;
  }
}

bool Match(const std::vector<Element>& pattern, const std::u32string& t) {
  // reach[j]: the text read so far can be matched by the first j pattern elements.
  std::string reach(pattern.size() + 1, '\0');
  reach[0] = 1;
  CloseOverRuns(pattern, &reach);
  for (char32_t raw : t) {
    char32_t c = text::Fold(raw);
    std::string next(pattern.size() + 1, '\0');
    for (size_t j = 0; j < pattern.size(); ++j) {
      const Element& e = pattern[j];
      if (e.kind == Element::kRun) {
        if (reach[j] || reach[j + 1]) next[j + 1] = 1;
      } else if (reach[j] && MatchOne(e, c)) {
        next[j + 1] = 1;
      }
    }
    CloseOverRuns(pattern, &next);
    reach.swap(next);
  }
  return reach[pattern.size()] != 0;
}

}  // namespace

bool LikeMatch(std::string_view text_value, std::string_view pattern,
               std::optional<char32_t> escape, bool unicode) {
  auto compiled = Compile(text::Decode(pattern), escape);
  if (!compiled) return false;
  if (Match(*compiled, text::Decode(text_value))) return true;
  if (unicode) return false;
  // Non-Unicode: trailing blanks of the matched text do not count against a pattern without them.
  std::string_view trimmed = text::TrimRightBlanks(text_value);
  return trimmed.size() != text_value.size() && Match(*compiled, text::Decode(trimmed));
}

}  // namespace engine
