// Lexer edge cases: quoting and escapes, comments, numbers, operators, offsets and line counting.
#include "engine/parser/lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/common/error.h"

namespace engine::parser {
namespace {

// The tokens of `sql` without the final kEnd.
std::vector<Token> Lex(std::string_view sql) {
  std::vector<Token> t = Tokenize(sql);
  EXPECT_EQ(t.back().kind, TokenKind::kEnd);
  t.pop_back();
  return t;
}

std::vector<std::string> Texts(const std::vector<Token>& tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.emplace_back(t.text);
  return out;
}

TEST(Lexer, QuotedIdentifiersUndoTheirEscapes) {
  auto t = Lex("[a]]b] \"x\"\"y\" [with space]");
  ASSERT_EQ(t.size(), 3u);
  for (const Token& tok : t) EXPECT_EQ(tok.kind, TokenKind::kQuotedIdentifier);
  EXPECT_EQ(t[0].value, "a]b");
  EXPECT_EQ(t[0].text, "[a]]b]");
  EXPECT_EQ(t[1].value, "x\"y");
  EXPECT_EQ(t[2].value, "with space");
}

TEST(Lexer, StringsUndoDoubledQuotes) {
  auto t = Lex("'it''s' N'\xd8\xb3''\xd9\x84' n'' ''''");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].kind, TokenKind::kString);
  EXPECT_EQ(t[0].value, "it's");
  EXPECT_EQ(t[1].kind, TokenKind::kUnicodeString);
  EXPECT_EQ(t[1].value, "\xd8\xb3'\xd9\x84");
  EXPECT_EQ(t[2].kind, TokenKind::kUnicodeString);
  EXPECT_EQ(t[2].value, "");
  EXPECT_EQ(t[3].value, "'");
}

TEST(Lexer, WordsBeginningWithNAreNotUnicodeStrings) {
  auto t = Lex("Name N 'x'");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].kind, TokenKind::kWord);
  EXPECT_EQ(t[1].kind, TokenKind::kWord);
  EXPECT_EQ(t[2].kind, TokenKind::kString);
}

TEST(Lexer, NumbersVariablesAndBinary) {
  auto t = Lex("123 1.5 .5 1e3 1.5E-2 2. 1e 0x1F 0x @a @@ROWCOUNT #tmp");
  EXPECT_EQ(Texts(t), (std::vector<std::string>{"123", "1.5", ".5", "1e3", "1.5E-2", "2.", "1", "e",
                                                "0x1F", "0x", "@a", "@@ROWCOUNT", "#tmp"}));
  EXPECT_EQ(t[4].kind, TokenKind::kNumber);
  EXPECT_EQ(t[7].kind, TokenKind::kWord);
  EXPECT_EQ(t[8].kind, TokenKind::kBinary);
  EXPECT_EQ(t[11].kind, TokenKind::kVariable);
}

TEST(Lexer, OperatorsTakeTheLongestMatch) {
  auto t = Lex("a<>b!=c<=d>=e!<f!>g+=1-=2*=3/=4%=5&=6|=7^=8<-~");
  std::vector<std::string> ops;
  for (const Token& tok : t)
    if (tok.kind == TokenKind::kOperator) ops.emplace_back(tok.text);
  EXPECT_EQ(ops, (std::vector<std::string>{"<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=",
                                           "/=", "%=", "&=", "|=", "^=", "<", "-", "~"}));
}

TEST(Lexer, CommentsAreSkippedAndBlockCommentsNest) {
  EXPECT_EQ(Texts(Lex("a /* x /* y */ still comment */ b -- to end\nc")),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Texts(Lex("a--x-=1\r\nb")), (std::vector<std::string>{"a", "b"}));
  // '-' followed by a comment start is still an operator.
  EXPECT_EQ(Texts(Lex("1 -/**/1")), (std::vector<std::string>{"1", "-", "1"}));
}

TEST(Lexer, DashCommentEndsAtALoneCarriageReturn) {
  auto t = Lex("SELECT 1 -- comment\rSELECT 2");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2].text, "SELECT");
  EXPECT_EQ(t[2].line, 2);
}

TEST(Lexer, LinesCountCrLfLfAndLoneCrOnceEach) {
  auto t = Lex("a\r\nb\nc\rd\r\r\ne\n\rf /* \r\n */ g 'x\ry' h");
  std::vector<int> lines;
  for (const Token& tok : t) lines.push_back(tok.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 6, 8, 9, 9, 10}));
}

TEST(Lexer, OffsetsCoverTheTokenText) {
  const std::string sql = "  SELECT [a b] , N'x'";
  for (const Token& t : Lex(sql)) EXPECT_EQ(sql.substr(t.offset, t.end - t.offset), t.text);
}

TEST(Lexer, ReservedWordsAreMarkedInAnyCase) {
  auto t = Lex("select Foo nocount From");
  EXPECT_TRUE(t[0].reserved);
  EXPECT_EQ(t[0].Upper(), "SELECT");
  EXPECT_TRUE(t[0].Is("SELECT"));
  EXPECT_TRUE(t[1].Is("FOO"));
  EXPECT_FALSE(t[1].Is("FO"));
  EXPECT_FALSE(t[1].Is("FOOD"));
  EXPECT_EQ(Lex("[select]")[0].Upper(), "");
  EXPECT_FALSE(Lex("[select]")[0].Is("SELECT"));
  EXPECT_FALSE(t[1].reserved);
  EXPECT_FALSE(t[2].reserved);
  EXPECT_TRUE(t[3].reserved);
  EXPECT_TRUE(IsRegularIdentifier("Foo_1#"));
  EXPECT_FALSE(IsRegularIdentifier("from"));
  EXPECT_FALSE(IsRegularIdentifier("1a"));
  EXPECT_FALSE(IsRegularIdentifier("a b"));
}

struct LexError {
  const char* sql;
  int number;
  const char* message;
  int line;
};

class LexErrors : public ::testing::TestWithParam<LexError> {};

TEST_P(LexErrors, ReportNumberTextAndLine) {
  const LexError& c = GetParam();
  try {
    Tokenize(c.sql);
    FAIL() << "no error for " << c.sql;
  } catch (const SqlError& e) {
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.message(), c.message);
    EXPECT_EQ(e.line(), c.line);
    EXPECT_EQ(e.severity(), 15);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LexErrors,
    ::testing::Values(
        LexError{"SELECT 1\nSELECT 'abc", 105,
                 "Unclosed quotation mark after the character string 'abc'.", 2},
        LexError{"SELECT 'it''s", 105,
                 "Unclosed quotation mark after the character string 'it''s'.", 1},
        LexError{"SELECT [a]]b", 105, "Unclosed quotation mark after the character string 'a]]b'.",
                 1},
        LexError{"SELECT 1 /* a /* b */", 113, "Missing end comment mark '*/'.", 1},
        LexError{"SELECT 1\r\r/*", 113, "Missing end comment mark '*/'.", 3},
        LexError{
            "SELECT []", 1038,
            "An object or column name is missing or empty. For SELECT INTO statements, verify each "
            "column has a name. For other statements, look for empty alias names. Aliases defined "
            "as \"\" or [] are not allowed. Change the alias to a valid name.",
            1},
        LexError{"SELECT 1\n?", 102, "Incorrect syntax near '?'.", 2}));

}  // namespace
}  // namespace engine::parser
