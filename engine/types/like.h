// LIKE patterns: compiled once, matched against many texts.
//
// Thread safety: a compiled pattern is immutable; any number of threads may match with it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace engine {

// A LIKE pattern with %, _, [abc], [a-z], [^a] and an optional escape character, matched with the
// collation's case folding. Non-Unicode matching ignores trailing blanks of the text against a
// pattern without them; Unicode matching (any operand nchar or nvarchar) counts every blank.
class LikePattern {
 public:
  LikePattern(std::string_view pattern, std::optional<char32_t> escape);
  bool Matches(std::string_view text, bool unicode) const;

 private:
  struct Element {
    enum Kind { kChar, kAny, kRun, kSet } kind = kChar;
    char32_t c = 0;                                     // kChar (folded)
    std::vector<std::pair<char32_t, char32_t>> ranges;  // kSet (folded bounds)
    bool negated = false;                               // kSet
  };
  bool MatchesText(std::string_view text) const;
  static bool MatchOne(const Element& e, char32_t c);
  std::vector<Element> elements_;
  bool never_ = false;  // an unclosed '[': matches nothing
};

}  // namespace engine
