// The catalogue notation on small texts: what each form means, and that malformed lists are
// refused with a message naming the product, the line and the fault.
#include "updater/catalogue/notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/catalogue/tests/describe.h"
#include "updater/catalogue/type_text.h"

namespace updater::catalogue {
namespace {

TEST(NotationTest, ReadsEveryFormOfProductLineAndEntry) {
  const ProductList list = ParseList(R"cat(
# a comment line
product Demo · steps 3 · drop table LOGIN first · reconnect after 1, 3
    · gauge2 +1 after each step

1. T1 — key K1 integer PRIMARY KEY · add [كد عنوان] nvarchar(50); [TO], X  int · alter X nvarchar(20)
2. T2 — key K2   nvarchar(50)
    · add A decimal(18, 2); B,
        C bit
    · count
    · gauge2 +2
3. F — no create · no count · no gauges
    · run "a  b \r"
          "c\"d\\\t\n"
    · query if empty bind :p1 initial password "x (:p1)\r\n"
)cat");
  EXPECT_EQ(list.key, "Demo");
  EXPECT_EQ(list.reconnect_after, (std::vector<int>{1, 3}));
  EXPECT_EQ(list.drop_table_first, "LOGIN");
  ASSERT_EQ(list.steps.size(), 3u);

  const Step& s1 = list.steps[0];
  EXPECT_EQ(s1.table, "T1");
  EXPECT_EQ(test::Describe(s1),
            (std::vector<std::string>{"create K1 integer PRIMARY KEY", "count",
                                      "add [كد عنوان] nvarchar(50)", "add [TO] int", "add X int",
                                      "alter X nvarchar(20)"}));
  EXPECT_EQ(s1.extra_gauge2_advances, 1);
  EXPECT_TRUE(s1.advances_gauge1);

  const Step& s2 = list.steps[1];
  EXPECT_EQ(test::Describe(s2),
            (std::vector<std::string>{"create K2 nvarchar(50)", "add A decimal(18, 2)", "add B bit",
                                      "add C bit", "count"}));
  EXPECT_EQ(s2.extra_gauge2_advances, 2);

  const Step& s3 = list.steps[2];
  EXPECT_EQ(s3.extra_gauge2_advances, 0);
  EXPECT_FALSE(s3.advances_gauge1);
  ASSERT_EQ(s3.clauses.size(), 2u);
  const OwnStatement& run = s3.clauses[0].statement;
  EXPECT_EQ(run.path, OwnStatement::Path::kCommand);
  EXPECT_EQ(run.guard, OwnStatement::Guard::kAlways);
  EXPECT_EQ(run.p1, OwnStatement::Binding::kNone);
  EXPECT_EQ(run.text, "a  b \rc\"d\\\t\n");
  const OwnStatement& query = s3.clauses[1].statement;
  EXPECT_EQ(query.path, OwnStatement::Path::kQuery);
  EXPECT_EQ(query.guard, OwnStatement::Guard::kWhenTableEmpty);
  EXPECT_EQ(query.p1, OwnStatement::Binding::kInitialPassword);
  EXPECT_EQ(query.text, "x (:p1)\r\n");
}

TEST(NotationTest, DefaultCountStandsRightAfterTheCreateOrFirst) {
  const ProductList list = ParseList(
      "product D · steps 2\n"
      "1. A — run \"x\" · key K int · add C int\n"
      "2. B — no create · run \"y\"\n");
  EXPECT_EQ(test::Describe(list.steps[0]),
            (std::vector<std::string>{"run x", "create K int", "count", "add C int"}));
  EXPECT_EQ(test::Describe(list.steps[1]), (std::vector<std::string>{"count", "run y"}));
  EXPECT_EQ(list.steps[0].extra_gauge2_advances, 0);
  EXPECT_TRUE(list.steps[1].advances_gauge1);
}

TEST(NotationTest, ReadsGuardsBindingsGaugeClausesAndListsInSeveralTexts) {
  const std::string_view more[] = {
      "# the second text\n"
      "2. FN_X — no create · gauge2 max 10 · run \"drop\" · run \"create\" · gauge2 +10\n"
      "4. V_X — no create · no count · no gauges · run \"view\"",
      "3. T_Y — key ID int · add A int · gauges · run \"after\""};
  const ProductList list = ParseList(
      "product P · steps 4 · gauge2 +1 after each step\n"
      "1. T_X — run if missing \"create table T_X (K int)\" · key K int\n"
      "    · query bind :p1 text \"بيمه گذار\" \"update T_X set n=:p1\\r\\n\"",
      more);
  ASSERT_EQ(list.steps.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.steps[static_cast<size_t>(i)].number, i + 1);
  EXPECT_EQ(
      test::Describe(list.steps[0]),
      (std::vector<std::string>{"run if missing create table T_X (K int)", "create K int", "count",
                                "query bind :p1 بيمه گذار update T_X set n=:p1\r\n"}));
  EXPECT_EQ(test::Describe(list.steps[1]),
            (std::vector<std::string>{"count", "gauge2 max 10", "run drop", "run create"}));
  EXPECT_EQ(list.steps[1].extra_gauge2_advances, 10);
  EXPECT_TRUE(list.steps[1].advances_gauge1);
  EXPECT_EQ(
      test::Describe(list.steps[2]),
      (std::vector<std::string>{"create ID int", "count", "add A int", "gauges", "run after"}));
  EXPECT_EQ(list.steps[2].extra_gauge2_advances, 1);
  EXPECT_EQ(test::Describe(list.steps[3]), (std::vector<std::string>{"run view"}));
  EXPECT_FALSE(list.steps[3].advances_gauge1);

  // A step both texts hold, or one neither holds, is refused naming the step.
  const std::string_view repeat[] = {"1. U — key K int"};
  try {
    ParseList("product P · steps 1\n1. T — key K int", repeat);
    ADD_FAILURE() << "accepted";
  } catch (const CatalogueError& e) {
    EXPECT_STREQ(e.what(), "P list, part 2, line 1: step 1 appears twice");
  }
  const std::string_view gap[] = {"3. U — key K int"};
  try {
    ParseList("product P · steps 2\n1. T — key K int", gap);
    ADD_FAILURE() << "accepted";
  } catch (const CatalogueError& e) {
    EXPECT_STREQ(e.what(), "P list: step 2 is missing before step 3");
  }
}

TEST(NotationTest, RefusesMalformedLists) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"product D · steps 1\n1. T — key K nvarchr(50)",
       "D list, line 2: step 1, column K: unknown type 'nvarchr'"},
      {"product D · steps 1\n1. T — key K int · add A int; B integr",
       "D list, line 2: step 1, column B: unknown type 'integr'"},
      {"product D · steps 1\n1. T — key K int · add A nvarchar(9000)",
       "exceeds the maximum allowed"},
      {"product D · steps 1\n1. T — key K integer KEY", "unexpected 'KEY' after the type"},
      {"product D · steps 2\n1. T — key K int\n\n1. U — key K int",
       "D list, line 4: step 1 appears twice"},
      {"product D · steps 2\n1. T — key K int\n3. U — key K int",
       "D list: step 2 is missing before step 3"},
      {"product D · steps 2\n2. T — key K int\n1. U — key K int",
       "D list, line 3: step 1 follows step 2"},
      {"product D · steps 3\n1. T — key K int\n2. U — key K int",
       "D list: the product line declares 3 steps but the list has 2"},
      {"product D · steps 1\n1. T — no create · run if full \"x\"", "expected 'if empty' or"},
      {"product D · steps 1\n1. T — no create · query bind :p1 text x \"a :p1\"",
       "expected 'bind :p1 initial password' or"},
      {"product D · steps 1\n1. T — no create · gauges · run \"x\" · gauges",
       "the gauge advances are placed twice"},
      {"product D · steps 1\n1. T — no create · gauge2 max ten", "expected a maximum"},
      {"product D · steps 1\n1. T — add A int", "'key' or 'no create' must come before"},
      {"product D · steps 1\n1. T — no count", "step 1: neither 'key' nor 'no create'"},
      {"product D · steps 1\n1. T — key K int · no create", "a second 'key' or 'no create'"},
      {"product D · steps 1\n1. T — key K int · count · no count", "count is placed twice"},
      {"product D · steps 1\n1. T — key K int · drop X", "step 1: unknown clause 'drop X'"},
      {"product D · steps 1\n1. T — key K int · add A, B", "column B has no type"},
      {"product D · steps 1\n1. T — key K int · add A int, B int", "only the last column"},
      {"product D · steps 1\n1. T — key K int · add [A int", "unbalanced square brackets"},
      {"product D · steps 1\n1. T — key K int ·  · add A int", "an empty clause"},
      {"product D · steps 1\n1. T — no create · run \"abc", "a quoted text is not closed"},
      {"product D · steps 1\n1. T — no create · run \"a\\x\"", "unknown escape '\\x'"},
      {"product D · steps 1\n1. T — no create · run \"a\" b", "unexpected 'b' after a quoted"},
      {"product D · steps 1\n1. T — no create · query \"x :p1\"", "names :p1 but binds nothing"},
      {"product D · steps 1\n1. T — no create · query bind :p1 initial password \"x\"",
       "the text has no :p1"},
      {"product D · steps 1 · reconnect after 2\n1. T — key K int",
       "reconnect after step 2, which the list does not have"},
      {"product D · steps 1 · colour blue\n1. T — key K int", "unknown item 'colour blue'"},
      {"product D · steps 1 · reconnect 1\n1. T — key K int", "unknown item 'reconnect 1'"},
      {"1. T — key K int", "catalogue, line 1: the text must begin with 'product <Key>'"},
      {"product D\n1. T — key K int", "lacks 'steps <n>'"},
      {"# nothing\n", "holds no product line"},
      {"product D · steps 1\nX. T — key K int", "expected a step number"},
      {"product D · steps 1\n1. T key K int", "expected '<n>. <Table>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseList(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(TypeTextTest, AcceptsTypesWithConstraintsAndNamesTheFault) {
  for (const char* good :
       {"nvarchar(50)", "Integer PRIMARY KEY", "integer primary key", "NVARCHAR(50) NOT NULL",
        "integer NOT NULL PRIMARY KEY", "integer UNIQUE", "varbinary(128)", "image", "Float",
        "MONEY", "decimal(18, 2)", "nvarchar(MAX)", "bit NULL"}) {
    EXPECT_EQ(TypeTextFault(good), "") << good;
  }
  const std::pair<const char*, const char*> bad[] = {
      {"nvarchr(50)", "unknown type 'nvarchr'"},
      {"integer KEY", "unexpected 'KEY' after the type"},
      {"integer PRIMARY", "unexpected 'PRIMARY'"},
      {"nvarchar(50", "lacks its ')'"},
      {"nvarchar(50,)", "an empty argument"},
      {"(50)", "does not begin with a type name"},
      {"decimal(40, 2)", "precision 40"},
  };
  for (const auto& [type, message] : bad) {
    const std::string fault = TypeTextFault(type);
    EXPECT_NE(fault.find(message), std::string::npos) << type << ": " << fault;
  }
}

}  // namespace
}  // namespace updater::catalogue
