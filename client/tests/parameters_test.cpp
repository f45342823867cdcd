#include "client/parameters.h"

#include <gtest/gtest.h>

namespace client {
namespace {

struct RewriteCase {
  const char* text;
  const char* expected;
  std::vector<std::string> names;
};

TEST(RewriteParametersTest, MarkersOutsideLiteralsCommentsAndNamesBecomeServerParameters) {
  const RewriteCase cases[] = {
      {"select * from T where a=:p1", "select * from T where a=@p1", {"p1"}},
      {"values (:p1, :P_2,:p1)", "values (@p1, @P_2,@p1)", {"p1", "P_2"}},
      {"select ':p1', 'it''s :p2', :p3", "select ':p1', 'it''s :p2', @p3", {"p3"}},
      {"select \"a:b\" from [x:y]]:z] where c=:p1",
       "select \"a:b\" from [x:y]]:z] where c=@p1",
       {"p1"}},
      {"select 1 -- :p1\r\n, :p2", "select 1 -- :p1\r\n, @p2", {"p2"}},
      {"/* :a /* :b */ :c */ :d", "/* :a /* :b */ :c */ @d", {"d"}},
      {"select ::fn_x(), a:1, b: c, :", "select ::fn_x(), a:1, b: c, :", {}},
      {"'unterminated :p1", "'unterminated :p1", {}},
      {"select N'مديري :p1' , :p1", "select N'مديري :p1' , @p1", {"p1"}},
  };
  for (const auto& c : cases) {
    RewrittenText r = RewriteParameters(c.text);
    EXPECT_EQ(r.text, c.expected) << c.text;
    EXPECT_EQ(r.names, c.names) << c.text;
  }
}

TEST(RewriteParametersTest, PositionalMarkersFollowEveryUseInOrder) {
  struct Case {
    const char* text;
    const char* expected;
    std::vector<std::string> uses;
  };
  const Case cases[] = {
      {"values (:p1, :P_2,:p1)", "values (?, ?,?)", {"p1", "P_2", "p1"}},
      {"select ':p1', :p2 -- :p3\r\n, [:p4], :p2",
       "select ':p1', ? -- :p3\r\n, [:p4], ?",
       {"p2", "p2"}},
      {"select ::x, 'a''?' where b = :b", "select ::x, 'a''?' where b = ?", {"b"}},
  };
  for (const auto& c : cases) {
    RewrittenText r = RewriteParameters(c.text, Markers::kPositional);
    EXPECT_EQ(r.text, c.expected) << c.text;
    EXPECT_EQ(r.uses, c.uses) << c.text;
  }
}

}  // namespace
}  // namespace client
