// LIKE: the pattern compiles to a list of elements (one character, any one character, a set, or
// any run), matched over code points with the collation's case folding.
#include "engine/types/like.h"

#include <optional>
#include <vector>

#include "engine/types/operations.h"
#include "engine/types/text_util.h"

namespace engine {

LikePattern::LikePattern(std::string_view pattern, std::optional<char32_t> escape) {
  const std::u32string p = text::Decode(pattern);
  for (size_t i = 0; i < p.size(); ++i) {
    char32_t c = p[i];
    Element e;
    if (escape && c == *escape && i + 1 < p.size()) {
      e.c = text::Fold(p[++i]);
    } else if (c == U'%') {
      e.kind = Element::kRun;
      if (!elements_.empty() && elements_.back().kind == Element::kRun) continue;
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
      if (!closed) {
        never_ = true;
        elements_.clear();
        return;
      }
      i = j;
    } else {
      e.c = text::Fold(c);
    }
    elements_.push_back(std::move(e));
  }
}

bool LikePattern::MatchOne(const Element& e, char32_t c) {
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

// Every element but a run matches exactly one character, so a failed match need only go back to
// the last run seen and let it take one character more: the text is read from its UTF-8 form a
// character at a time, without a copy.
bool LikePattern::MatchesText(std::string_view t) const {
  constexpr size_t kNone = static_cast<size_t>(-1);
  const size_t n = elements_.size();
  size_t pi = 0, ti = 0;
  size_t run = kNone, run_text = 0;  // the last run, and where its match ends
  while (ti < t.size()) {
    if (pi < n && elements_[pi].kind == Element::kRun) {
      run = pi++;
      run_text = ti;
      continue;
    }
    size_t next = ti;
    const char32_t c = text::Fold(text::DecodeAt(t, &next));
    if (pi < n && MatchOne(elements_[pi], c)) {
      ++pi;
      ti = next;
      continue;
    }
    if (run == kNone) return false;
    pi = run + 1;
    text::DecodeAt(t, &run_text);
    ti = run_text;
  }
  while (pi < n && elements_[pi].kind == Element::kRun) ++pi;
  return pi == n;
}

bool LikePattern::Matches(std::string_view text_value, bool unicode) const {
  if (never_) return false;
  if (MatchesText(text_value)) return true;
  if (unicode) return false;
  // Non-Unicode: trailing blanks of the matched text do not count against a pattern without them.
  std::string_view trimmed = text::TrimRightBlanks(text_value);
  return trimmed.size() != text_value.size() && MatchesText(trimmed);
}

bool LikeMatch(std::string_view text_value, std::string_view pattern,
               std::optional<char32_t> escape, bool unicode) {
  return LikePattern(pattern, escape).Matches(text_value, unicode);
}

}  // namespace engine
