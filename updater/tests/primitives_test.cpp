#include "updater/primitives.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "client/provider_error.h"
#include "test_env.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

using testing::UpdaterTest;
using Sql = std::vector<std::string>;

TEST(NameInListTest, FoldsAsciiLettersOnly) {
  struct Case {
    std::string name;
    std::vector<std::string> list;
    bool in;
  };
  const Case cases[] = {
      {"p_kala", {"A_GMTHesab", "P_Kala"}, true},
      {"LOGIN", {"Login"}, true},
      {"كد", {"كد"}, true},
      {"كد", {"کد"}, false},  // kaf U+0643 against U+06A9: letter forms differ
      {"يک", {"یک"}, false},  // yeh U+064A against U+06CC
      {"\xC3\x84"
       "B",
       {"\xC3\xA4"
        "b"},
       false},  // Ä/ä are not folded
      {"P_Kala", {"P_Kala2", "P_Kal"}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(NameInList(c.name, c.list), c.in) << c.name;
}

TEST(ProbeNameTest, FirstOpeningThenFirstClosingBracketRemoved) {
  const std::pair<const char*, const char*> cases[] = {
      {"[كد عنوان]", "كد عنوان"}, {"[TO]", "TO"},     {"NTH", "NTH"},
      {"[a]]b]", "a]b]"},         {"a]b[c]", "abc]"}, {"x[y", "xy"},
  };
  for (const auto& [column, probe] : cases) EXPECT_EQ(ProbeName(column), probe) << column;
}

TEST(AddColumnTypeTest, PrimaryKeyWordsDroppedOnSqlServerOnly) {
  struct Case {
    const char* type;
    bool sql_server;
    const char* sent;
  };
  const Case cases[] = {
      {"Integer  PRIMARY KEY ", true, "Integer   "},
      {"Integer  PRIMARY KEY ", false, "Integer  PRIMARY KEY "},
      {"int PRIMARY KEY NOT NULL", true, "int  NOT NULL"},
      {"integer primary key", true, "integer primary key"},  // the test is case-sensitive
      {"nvarchar(50)", true, "nvarchar(50)"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddColumnType(c.type, c.sql_server), c.sent) << c.type;
}

class PrimitivesTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);
    state_->settings.current_table = "T";
  }
};

TEST_F(PrimitivesTest, EnsureTableCreatesWithItsKeyOnlyWhenNoTableOrViewHasTheName) {
  Setup("create table P_Kala (CKala int)");
  Setup("create view V_Sum as select 1 as x");
  EnsureTable(*state_, "p_kala", "CKala", "integer");
  EnsureTable(*state_, "V_SUM", "ID", "integer");
  EnsureTable(*state_, "A_GMTHesab", "ShF", "integer  PRIMARY KEY ");
  EXPECT_EQ(LoggedSql(), (Sql{"create table dbo.A_GMTHesab( ShF  integer  PRIMARY KEY )"}));
  EXPECT_EQ(progress_.tables, (Sql{"p_kala", "V_SUM", "A_GMTHesab"}));
  EXPECT_TRUE(progress_.gauges.empty());
  // The key type went unchanged, so ShF is the primary key.
  Setup("insert into A_GMTHesab values (1)");
  EXPECT_THROW(Setup("insert into A_GMTHesab values (1)"), client::ProviderError);
}

TEST_F(PrimitivesTest, EnsureColumnProbesTheBareNameAndSendsTheNameAsGiven) {
  Setup("create table T (ID int, [فروش] money)");
  state_->SetMaximum(GaugeId::kColumns, 10);
  EnsureColumn(*state_, "T", "[فروش]", "money");
  EnsureColumn(*state_, "T", "id", "Integer  PRIMARY KEY ");
  EnsureColumn(*state_, "T", "[كد عنوان]", "nvarchar(50)");
  EnsureColumn(*state_, "T", "CK", "Integer  PRIMARY KEY ");
  EXPECT_EQ(LoggedSql(),
            (Sql{"ALTER TABLE T ADD [كد عنوان] nvarchar(50)", "ALTER TABLE T ADD CK Integer   "}));
  EXPECT_EQ(progress_.fields, (Sql{"[فروش]", "id", "[كد عنوان]", "CK"}));
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).progress(), 4);
  EXPECT_EQ(state_->connection.ColumnList("T"), (Sql{"ID", "فروش", "كد عنوان", "CK"}));
}

TEST_F(PrimitivesTest, AlterAndDropActOnlyOnPresentColumnsAdvanceGauge2AndLeaveTheLabel) {
  Setup("create table T (CK int, OLD int)");
  state_->SetMaximum(GaugeId::kColumns, 10);
  AlterColumnIfPresent(*state_, "T", "ck", "nvarchar(50)");
  AlterColumnIfPresent(*state_, "T", "NK", "nvarchar(50)");
  DropColumnIfPresent(*state_, "T", "[OLD]");
  DropColumnIfPresent(*state_, "T", "GONE");
  EXPECT_EQ(LoggedSql(),
            (Sql{"ALTER TABLE T ALTER COLUMN ck nvarchar(50)", "ALTER TABLE T DROP COLUMN [OLD]"}));
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).progress(), 4);
  EXPECT_TRUE(progress_.fields.empty());
  EXPECT_EQ(state_->connection.ColumnList("T"), (Sql{"CK"}));
  Setup("insert into T values ('a-text')");  // CK is a text column now
}

TEST_F(PrimitivesTest, DropTableIfPresentMatchesWithoutLetterCase) {
  Setup("create table Login (ID int)");
  DropTableIfPresent(*state_, "LOGIN");
  DropTableIfPresent(*state_, "LOGIN");
  EXPECT_EQ(LoggedSql(), (Sql{"drop table LOGIN"}));
  EXPECT_EQ(progress_.tables, (Sql{"LOGIN", "LOGIN"}));
  EXPECT_TRUE(state_->connection.TableList().empty());
}

TEST_F(PrimitivesTest, RejectedStatementRaisesTheServerTextAndIsLoggedAsFailed) {
  Setup("create table T (CK nvarchar(10))");
  Setup("insert into T values ('abc')");
  try {
    AlterColumnIfPresent(*state_, "T", "CK", "integer");
    FAIL();
  } catch (const client::ProviderError& e) {
    EXPECT_STREQ(e.what(),
                 "Conversion failed when converting the nvarchar value 'abc' to data type int.");
  }
  std::vector<testing::LoggedStatement> log = Logged();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].sql, "ALTER TABLE T ALTER COLUMN CK integer");
  EXPECT_FALSE(log[0].ok);
  EXPECT_EQ(log[0].error,
            "Conversion failed when converting the nvarchar value 'abc' to data type int.");
  EXPECT_EQ(log[0].product, "Agency");
  EXPECT_EQ(log[0].table, "T");
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).progress(), 0);  // the error ended the primitive
}

// The statement is in the log before the server runs it: an updater killed while a statement
// runs leaves that statement as the log's last, with no outcome.
TEST_F(PrimitivesTest, StatementIsLoggedBeforeItRunsAndAKillLeavesItWithoutOutcome) {
  const std::string slow = "declare @i int = 0 while @i < 2000000000 begin set @i = @i + 1 end";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunStatement(*state_, slow);
    ::_exit(0);
  }
  bool seen = false;
  for (int i = 0; i < 200 && !seen; ++i) {
    std::vector<testing::LoggedStatement> log = Logged();
    seen = !log.empty() && log.back().sql == slow;
    if (!seen) ::usleep(50 * 1000);
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(seen) << "the statement was not logged while it ran";
  EXPECT_TRUE(WIFSIGNALED(status)) << "the statement ended before the kill";
  std::vector<testing::LoggedStatement> log = Logged();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().sql, slow);
  EXPECT_FALSE(log.back().answered);
}

TEST_F(PrimitivesTest, QueryPathSendsOneLineEndedByCrLfWithP1Bound) {
  Setup("create table P_Pass (CK int, PASSWORD nvarchar(100))");
  RunQueryStatement(*state_, "insert into P_Pass values (1, :p1)", std::string("it's 1"));
  client::QueryResult r = RunQueryStatement(*state_, "select PASSWORD from P_Pass\r\n");
  EXPECT_EQ(LoggedSql(),
            (Sql{"insert into P_Pass values (1, :p1)\r\n", "select PASSWORD from P_Pass\r\n"}));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(r.rows[0][0]), "it's 1");
}

// The Access kind: the file the user picks, opened on its own with the Access dialect.
class AccessPrimitivesTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    platform::Settings config;
    config.access_password = platform::Secret("0123456789");
    MakeState(config);
    fs::path file = root_ / "touch.mdb";
    engine::Session(file, "", engine::Dialect::kAccess, true).SetDatabasePassword("0123456789");
    state_->selection.kind = DatabaseKind::kAccess;
    state_->selection.product_item = 6;
    dialog_.file = file.string();
    ASSERT_TRUE(OpenConnection(*state_, dialog_));
  }
};

TEST_F(AccessPrimitivesTest, TableMadeWithoutColumnsThenKeyAddedWithItsPrimaryKey) {
  EnsureTable(*state_, "P_INFO", "ON1", "nvarchar(50)");
  EXPECT_TRUE(state_->connection.ColumnList("P_INFO").empty());
  EnsureColumn(*state_, "P_INFO", "ON1", "nvarchar(50) PRIMARY KEY");
  EXPECT_EQ(LoggedSql(), (Sql{"create table dbo.P_INFO",
                              "ALTER TABLE P_INFO ADD ON1 nvarchar(50) PRIMARY KEY"}));
  EXPECT_EQ(state_->connection.ColumnList("P_INFO"), (Sql{"ON1"}));
}

TEST_F(AccessPrimitivesTest, WhatAccessLacksFailsWithItsMessage) {
  try {
    RunStatement(*state_,
                 "IF OBJECT_ID('DBO.FN_Last_Reminder') IS NOT NULL DROP FUNCTION "
                 "DBO.FN_Last_Reminder ");
    FAIL();
  } catch (const client::ProviderError& e) {
    EXPECT_STREQ(e.what(),
                 "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', "
                 "'SELECT', or 'UPDATE'.");
  }
}

}  // namespace
}  // namespace updater
