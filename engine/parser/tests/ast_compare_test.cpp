// The tree comparison the reparse tests rest on: it must see a clause, a flag or a value that
// differs anywhere in a tree, and only that.
#include "engine/parser/tests/ast_compare.h"

#include <gtest/gtest.h>

#include "engine/parser/parser.h"

namespace engine::ast {
namespace {

struct Pair {
  const char* a;
  const char* b;
  const char* path;  // where the first difference lies; nullptr when the trees are equal
};

std::ostream& operator<<(std::ostream& os, const Pair& p) {
  return os << p.a << " | " << p.b;
}

class AstCompare : public ::testing::TestWithParam<Pair> {};

TEST_P(AstCompare, FindsTheFirstDifferenceOrNone) {
  const Pair& p = GetParam();
  const Batch a = ParseBatch(p.a);
  const Batch b = ParseBatch(p.b);
  const std::optional<std::string> diff = FirstDifference(a, b);
  if (p.path == nullptr) {
    EXPECT_EQ(diff, std::nullopt);
  } else {
    ASSERT_TRUE(diff.has_value());
    EXPECT_EQ(diff->substr(0, diff->find(':')), p.path) << *diff;
  }
  EXPECT_EQ(FirstDifference(b, a).has_value(), diff.has_value()) << "not symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Equal, AstCompare,
    ::testing::Values(
        // Lines, keyword case, blanks and the source texts kept beside the tree do not count.
        Pair{"SELECT a FROM t WHERE x = 1", "select a\nfrom t\n\nwhere x=1", nullptr},
        Pair{"CREATE PROC p AS SELECT 1", "create   procedure p\nas\nselect 1", nullptr},
        Pair{"SELECT [a b] FROM [t]", "SELECT [a b] FROM t", nullptr},
        Pair{"IF 1 <> 2 PRINT 'x'", "IF 1 != 2 PRINT 'x'", nullptr}));

INSTANTIATE_TEST_SUITE_P(
    Different, AstCompare,
    ::testing::Values(
        // A clause dropped, at the top of a statement and deep inside one.
        Pair{"SELECT a FROM t WHERE x = 1", "SELECT a FROM t", ".statements[0].query.block.where"},
        Pair{"SELECT a FROM t ORDER BY a", "SELECT a FROM t", ".statements[0].query.order_by"},
        Pair{"IF 1 = 1 PRINT 'a' ELSE PRINT 'b'", "IF 1 = 1 PRINT 'a'", ".statements[0].else_stmt"},
        Pair{"SELECT * FROM t WHERE EXISTS (SELECT 1 FROM u WHERE u.a = 1)",
             "SELECT * FROM t WHERE EXISTS (SELECT 1 FROM u)",
             ".statements[0].query.block.where.subquery.block.where"},
        // A flag, an operator, a name part, a literal's kind.
        Pair{"SELECT DISTINCT a FROM t", "SELECT a FROM t", ".statements[0].query.block.distinct"},
        Pair{"SELECT a FROM t WHERE a < 1", "SELECT a FROM t WHERE a > 1",
             ".statements[0].query.block.where.op"},
        Pair{"SELECT * FROM db.dbo.t", "SELECT * FROM dbo.t",
             ".statements[0].query.block.from[0].name.database"},
        Pair{"SELECT N'x'", "SELECT 'x'", ".statements[0].query.block.items[0].expr.type"},
        Pair{"CREATE TABLE t (a int NULL)", "CREATE TABLE t (a int)",
             ".statements[0].columns[0].nullable"},
        Pair{"CREATE INDEX i ON t (a DESC)", "CREATE INDEX i ON t (a)",
             ".statements[0].columns[0].descending"},
        Pair{"EXEC p @a = @b OUTPUT", "EXEC p @a = @b", ".statements[0].args[0].output"},
        Pair{"SELECT CASE WHEN a = 1 THEN 2 END", "SELECT CASE WHEN a = 1 THEN 3 END",
             ".statements[0].query.block.items[0].expr.whens[0].second.text"},
        // A list of another length, a node of another kind.
        Pair{"SELECT a, b FROM t", "SELECT a FROM t", ".statements[0].query.block.items"},
        Pair{"SELECT 1 SELECT 2", "SELECT 1", ".statements"},
        Pair{"SELECT a FROM t", "SELECT @a FROM t", ".statements[0].query.block.items[0].expr"},
        Pair{"PRINT 1", "RETURN 1", ".statements[0]"}));

}  // namespace
}  // namespace engine::ast
