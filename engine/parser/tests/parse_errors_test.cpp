// Syntax errors: SQL Server's number, text and line for the token the parser stopped at.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/common/error.h"
#include "engine/parser/parser.h"

namespace engine {
namespace {

struct ErrorCase {
  const char* sql;
  int number;
  const char* message;
  int line;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) {
  return os << c.sql;
}

class SyntaxErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrors, CarryNumberTextAndLine) {
  const ErrorCase& c = GetParam();
  try {
    ast::Batch b = ParseBatch(c.sql);
    FAIL() << "parsed as:\n" << b.ToString();
  } catch (const SqlError& e) {
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.line(), c.line);
    EXPECT_EQ(e.severity(), 15);
    EXPECT_EQ(e.state(), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, SyntaxErrors,
    ::testing::Values(
        // The offending token, as written; names and strings without their quotes.
        ErrorCase{"SELECT a,\nFROM t", 156, "Incorrect syntax near the keyword 'FROM'.", 2},
        ErrorCase{"select a from t where", 102, "Incorrect syntax near 'where'.", 1},
        ErrorCase{"SELECT a b c FROM t", 102, "Incorrect syntax near 'c'.", 1},
        ErrorCase{"SELECT * FROM t LIMIT 10", 102, "Incorrect syntax near '10'.", 1},
        ErrorCase{"INSERT INTO t VALUES (1,)", 102, "Incorrect syntax near ')'.", 1},
        ErrorCase{"UPDATE t SET [my col] 1", 102, "Incorrect syntax near '1'.", 1},
        ErrorCase{"SELECT * FROM t WHERE a = 'x' 'y'", 102, "Incorrect syntax near 'y'.", 1},
        ErrorCase{"CREATE TABLE t (a int, [b c] )", 102, "Incorrect syntax near ')'.", 1},
        ErrorCase{"CREATE TABLE t (a int, [b c] int)x", 102, "Incorrect syntax near 'x'.", 1},
        ErrorCase{"SELECT * FROM [order] ORDER", 156, "Incorrect syntax near the keyword 'ORDER'.",
                  1},
        ErrorCase{"CREATE TABLE t (User int)", 156, "Incorrect syntax near the keyword 'User'.",
                  1}));

INSTANTIATE_TEST_SUITE_P(
    EndOfBatch, SyntaxErrors,
    ::testing::Values(
        // Text that ends too early names its last token.
        ErrorCase{"SELECT * FROM", 102, "Incorrect syntax near 'FROM'.", 1},
        ErrorCase{"IF 1 = 1\n", 102, "Incorrect syntax near '1'.", 1},
        ErrorCase{"BEGIN\n  SELECT 1\n  SELECT 'two'", 102, "Incorrect syntax near 'two'.", 3},
        ErrorCase{"BEGIN TRY SELECT 1 END TRY", 102, "Incorrect syntax near 'TRY'.", 1},
        ErrorCase{"EXEC (@sql", 102, "Incorrect syntax near '@sql'.", 1}));

INSTANTIATE_TEST_SUITE_P(
    LineEnds, SyntaxErrors,
    ::testing::Values(
        ErrorCase{"SELECT 1\r\rSELECT * FROM t WHERE\r", 102, "Incorrect syntax near 'WHERE'.", 3},
        ErrorCase{"DECLARE @a int\r\nSET @a = = 1", 102, "Incorrect syntax near '='.", 2},
        ErrorCase{"PRINT 1 -- note\rPRINT 2\n\rPRINT", 102, "Incorrect syntax near 'PRINT'.", 4},
        ErrorCase{"SELECT 1 /* two\r\nlines */ FROM FROM", 156,
                  "Incorrect syntax near the keyword 'FROM'.", 2}));

INSTANTIATE_TEST_SUITE_P(
    Blocks, SyntaxErrors,
    ::testing::Values(ErrorCase{"BEGIN END", 156, "Incorrect syntax near the keyword 'END'.", 1},
                      ErrorCase{"IF 1 = 1 ELSE PRINT 1", 156,
                                "Incorrect syntax near the keyword 'ELSE'.", 1},
                      ErrorCase{"BEGIN TRY SELECT 1 END TRY; BEGIN CATCH END CATCH", 102,
                                "Incorrect syntax near ';'.", 1},
                      ErrorCase{"WHILE 1 = 1;", 102, "Incorrect syntax near ';'.", 1},
                      ErrorCase{"END", 156, "Incorrect syntax near the keyword 'END'.", 1}));

INSTANTIATE_TEST_SUITE_P(
    Routines, SyntaxErrors,
    ::testing::Values(
        ErrorCase{"PRINT 1\nCREATE PROCEDURE p AS SELECT 1", 111,
                  "'CREATE/ALTER PROCEDURE' must be the first statement in a query batch.", 2},
        ErrorCase{"SELECT 1\nalter proc p AS SELECT 1", 111,
                  "'CREATE/ALTER PROCEDURE' must be the first statement in a query batch.", 2},
        ErrorCase{"DROP VIEW v\nCREATE VIEW v AS SELECT 1", 111,
                  "'CREATE VIEW' must be the first statement in a query batch.", 2},
        ErrorCase{"SET NOCOUNT ON;\n\nCREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1 END", 111,
                  "'CREATE FUNCTION' must be the first statement in a query batch.", 3},
        ErrorCase{"PRINT 1 ALTER TRIGGER tr ON t AFTER INSERT AS PRINT 1", 111,
                  "'ALTER TRIGGER' must be the first statement in a query batch.", 1},
        ErrorCase{"IF 1 = 1 CREATE VIEW v AS SELECT 1", 156,
                  "Incorrect syntax near the keyword 'VIEW'.", 1},
        ErrorCase{"CREATE VIEW v AS SELECT 1\nSELECT 2", 156,
                  "Incorrect syntax near the keyword 'SELECT'.", 2},
        ErrorCase{"CREATE PROC p AS", 102, "Incorrect syntax near 'AS'.", 1},
        // Only the first statement of a batch may omit EXEC.
        ErrorCase{"PRINT 1 sp_who", 102, "Incorrect syntax near 'sp_who'.", 1}));

INSTANTIATE_TEST_SUITE_P(
    Merge, SyntaxErrors,
    ::testing::Values(
        // The terminating ';' is required, before the next statement and at the batch's end.
        ErrorCase{"MERGE T USING S ON T.k = S.k WHEN MATCHED THEN DELETE\nSELECT 1", 10713,
                  "A MERGE statement must be terminated by a semi-colon (;).", 2},
        ErrorCase{"MERGE T USING S ON T.k = S.k\nWHEN NOT MATCHED THEN INSERT DEFAULT VALUES",
                  10713, "A MERGE statement must be terminated by a semi-colon (;).", 1},
        // Two MATCHED clauses take different actions.
        ErrorCase{"MERGE T USING S ON T.k = S.k WHEN MATCHED AND S.a = 1 THEN UPDATE SET a = 1\n"
                  "WHEN MATCHED THEN UPDATE SET a = 2;",
                  10714,
                  "An action of type 'WHEN MATCHED' cannot appear more than once in a 'UPDATE' "
                  "clause of a MERGE statement.",
                  2},
        // The actions each kind of clause may take.
        ErrorCase{"MERGE T USING S ON T.k = S.k WHEN MATCHED THEN INSERT DEFAULT VALUES;", 156,
                  "Incorrect syntax near the keyword 'INSERT'.", 1},
        ErrorCase{"MERGE T USING S ON T.k = S.k WHEN NOT MATCHED THEN DELETE;", 156,
                  "Incorrect syntax near the keyword 'DELETE'.", 1},
        ErrorCase{"MERGE T USING S ON T.k = S.k;", 102, "Incorrect syntax near ';'.", 1}));

TEST(SyntaxErrors, DeepNestingEndsWithError191NotACrash) {
  const std::string sql = "SELECT " + std::string(100000, '(') + "1" + std::string(100000, ')');
  try {
    ParseBatch(sql);
    FAIL();
  } catch (const SqlError& e) {
    EXPECT_EQ(e.number(), 191);
  }
  std::string nested_ifs;
  for (int i = 0; i < 5000; ++i) nested_ifs += "IF 1 = 1 ";
  nested_ifs += "PRINT 1";
  EXPECT_THROW(ParseBatch(nested_ifs), SqlError);
}

// Text that reads two ways inside parentheses (query or expression, derived table or join) must
// not make the parser retry the same reading again and again: nested FROM clauses full of
// parentheses once took minutes.
TEST(SyntaxErrors, AmbiguousParenthesesParseInReasonableTime) {
  std::string sql = "SELECT 1";
  for (int level = 0; level < 6; ++level) {
    sql = "SELECT (SELECT MAX(a) FROM " + std::string(25, '(') + sql + " x";
  }
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(ParseBatch(sql), SqlError);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 2000);
}

}  // namespace
}  // namespace engine
