#include <gtest/gtest.h>

#include "engine/types/like.h"
#include "engine/types/tests/test_util.h"

namespace engine {
namespace {

struct TextPair {
  const char* a;
  const char* b;
  int expected;  // sign of CompareText(a, b)
};

const TextPair kTextPairs[] = {
    {"abc", "ABC", 0},    {"abc", "abc   ", 0},                   // trailing blanks do not count
    {" abc", "abc", -1},                                          // leading ones do
    {"a", "b", -1},       {"B", "a", 1},        {"Ém", "ém", 0},  // Latin-1 letters fold
    {"e", "é", -1},                                               // accents are kept
    {"ÿ", "Ÿ", -1},                                               // outside Latin-1: by code point
    {"کتاب", "کتاب ", 0}, {"ي", "ی", -1},                         // Arabic and Persian yeh differ
    {"ك", "ک", -1},                                               // as do Arabic and Persian kaf
    {"", "   ", 0},       {"ab", "abc", -1},
};

TEST(Collation, ComparesCaseInsensitivelyIgnoringTrailingBlanks) {
  for (const auto& p : kTextPairs) {
    int c = CompareText(p.a, p.b);
    EXPECT_EQ((c > 0) - (c < 0), p.expected) << "'" << p.a << "' vs '" << p.b << "'";
    EXPECT_EQ(-CompareText(p.b, p.a), (c > 0) - (c < 0)) << "not antisymmetric: " << p.a;
  }
}

TEST(Collation, KeysAreEqualExactlyWhenTextsCompareEqual) {
  for (const auto& p : kTextPairs) {
    EXPECT_EQ(CollationKey(p.a) == CollationKey(p.b), p.expected == 0)
        << "'" << p.a << "' vs '" << p.b << "'";
    // Keys order as the texts do, so they can serve as index keys.
    int c = CollationKey(p.a).compare(CollationKey(p.b));
    EXPECT_EQ((c > 0) - (c < 0), p.expected) << "'" << p.a << "' vs '" << p.b << "'";
  }
}

TEST(Collation, CountsAndCutsCharactersNotBytes) {
  EXPECT_EQ(CharLength("سلام"), 4);
  EXPECT_EQ(CharLength("aé"), 2);
  EXPECT_EQ(CharSubstr("سلام دنیا", 5, 4), "دنیا");
  EXPECT_EQ(CharSubstr("abc", 1, 100), "bc");
  EXPECT_EQ(CharSubstr("abc", -1, 2), "a");
  EXPECT_EQ(CharSubstr("abc", 5, 2), "");
  EXPECT_EQ(CharSubstr("abc", 0, 0), "");
}

struct LikeCase {
  const char* text;
  const char* pattern;
  bool expected;
};

TEST(Like, MatchesWildcardsSetsAndCase) {
  const LikeCase cases[] = {
      {"abc", "abc", true},    {"ABC", "abc", true},   {"abc", "a%", true},
      {"abc", "%c", true},     {"abc", "%b%", true},   {"abc", "%d%", false},
      {"abc", "a_c", true},    {"abc", "a_", false},   {"", "%", true},
      {"", "_", false},        {"abc", "%%%c", true},  {"aXbXc", "a%b%c", true},
      {"acb", "a%b%c", false}, {"b", "[abc]", true},   {"d", "[abc]", false},
      {"D", "[a-f]", true},    {"g", "[a-f]", false},  {"g", "[^a-f]", true},
      {"c", "[^abc]", false},  {"-", "[a-]", true},    {"]", "[]]", true},
      {"a", "[a", false},                               // an unclosed set matches nothing
      {"abc  ", "abc", true},                           // trailing blanks of the text are ignored
      {"abc ", "abc_", true},  {"abc", "abc ", false},  // but not those of the pattern
      {"É", "é", true},        {"e", "é", false},      {"کتابخانه", "کتاب%", true},
      {"كتاب", "کتاب", false},  // Arabic kaf is not Persian kaf
      {"سلام", "س__م", true},  {"x", "[ا-ی]", false},  {"پ", "[ا-ی]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LikeMatch(c.text, c.pattern), c.expected)
        << "'" << c.text << "' LIKE '" << c.pattern << "'";
  }
}

// A run that first takes too little or too much of the text must give it back or take more.
TEST(Like, RunsTakeWhatTheRestOfThePatternLeaves) {
  const LikeCase cases[] = {
      {"abcabd", "%abd", true},
      {"aab", "%ab", true},
      {"abcab", "%ab_", false},
      {"abcabx", "%ab_", true},
      {"mississippi", "%iss%ppi", true},
      {"mississippi", "m%iss%iss%pi", true},
      {"mississippi", "m%iss%iss%iss%", false},
      {"ab", "%a%b%c%", false},
      {"xaXbYc", "%a%B%c", true},
      {"1402/05/17", "1402/05/%", true},
      {"1402/5/17", "1402/05/%", false},
      {"aé", "a_", true},
      {"a\xff" "b", "a_b", true},  // an invalid byte is one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LikeMatch(c.text, c.pattern), c.expected)
        << "'" << c.text << "' LIKE '" << c.pattern << "'";
  }
  // One compiled pattern gives each text its own answer.
  LikePattern p("%ab_", std::nullopt);
  EXPECT_TRUE(p.Matches("abcabx", true));
  EXPECT_FALSE(p.Matches("abcab", true));
  EXPECT_TRUE(p.Matches("xabc", true));
}

TEST(Like, EscapeMakesWildcardsLiteral) {
  EXPECT_TRUE(LikeMatch("50%", "50!%", U'!'));
  EXPECT_FALSE(LikeMatch("500", "50!%", U'!'));
  EXPECT_TRUE(LikeMatch("a_b", "a!_b", U'!'));
  EXPECT_FALSE(LikeMatch("axb", "a!_b", U'!'));
  EXPECT_TRUE(LikeMatch("a[b", "a![b", U'!'));
  EXPECT_TRUE(LikeMatch("a!b", "a!!b", U'!'));
  EXPECT_TRUE(LikeMatch("%", "[%]"));
  EXPECT_FALSE(LikeMatch("50%", "50!%"));  // without ESCAPE, '!' is an ordinary character
}

}  // namespace
}  // namespace engine
