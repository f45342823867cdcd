// The agency product's table steps against the engine: what they build on an empty database
// (given the three account-holder columns no step adds), what a second run sends, and the data
// rules of the steps that fill, number or key their tables.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "client/provider_error.h"
#include "test_env.h"
#include "updater/catalogue/lists/lists.h"
#include "updater/catalogue/notation.h"
#include "updater/primitives.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using catalogue::Step;
using testing::UpdaterTest;
using Rows = std::vector<std::vector<std::string>>;

// The table steps alone: the entries of the first agency text, after its product line.
const std::vector<Step>& TableSteps() {
  static const std::vector<Step> steps = [] {
    std::string_view text = catalogue::lists::kAgency;
    text.remove_prefix(text.find("\n1. "));
    std::vector<Step> parsed = catalogue::ParseEntries(text);
    for (Step& s : parsed) s.extra_gauge2_advances = 1;  // the product's "+1 after each step"
    return parsed;
  }();
  return steps;
}

const Step& StepNo(int n) {
  for (const Step& s : TableSteps()) {
    if (s.number == n) return s;
  }
  throw std::logic_error("no agency table step " + std::to_string(n));
}

std::string Text(const client::Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "NULL";
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    std::string s = std::to_string(*d);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return "?";
}

class AgencyTablesTest : public UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);  // Agency
  }

  Rows Query(const std::string& sql) {
    client::QueryResult r = state_->connection.ExecuteQuery(sql, {});
    Rows out;
    for (const auto& row : r.rows) {
      std::vector<std::string> line;
      for (const auto& v : row) line.push_back(Text(v));
      out.push_back(line);
    }
    return out;
  }

  // Account holders as an older version kept them: the three columns step 17 alters or fills
  // and no step adds.
  void OlderAccountHolders() {
    Setup(
        "create table P_TTHESAB (CTH int, NTH nvarchar(100), CG int, NG nvarchar(50), "
        "pursant_yuzda int, [TO] nvarchar(50), ADR nvarchar(100))");
  }

  void RunAll() {
    for (const Step& s : TableSteps()) CarryOutStep(*state_, s);
  }
};

TEST_F(AgencyTablesTest,
       EveryTableStepRunsOnAnEmptyDatabaseAndASecondRunSendsOnlyTheOwnStatements) {
  OlderAccountHolders();
  RunAll();
  // Every table of the list exists with its columns in the order added.
  for (const Step& s : TableSteps()) {
    EXPECT_TRUE(NameInList(s.table, state_->connection.TableList())) << s.table;
  }
  const std::vector<std::string> kar = state_->connection.ColumnList("P_KAR_OMR");
  ASSERT_EQ(kar.size(), 35u);
  EXPECT_EQ(kar[4], "nth");
  for (int y = 1; y <= 30; ++y)
    EXPECT_EQ(kar[4 + static_cast<size_t>(y)], "year" + std::to_string(y));

  // A second run sends no primitive statement but those of P_Sanad_Type, which its own
  // statement drops on every run; the guarded creations find their tables.
  ClearLog();
  RunAll();
  std::set<std::string, std::less<>> own;
  for (const Step& s : TableSteps()) {
    for (const auto& c : s.clauses) {
      if (c.kind == catalogue::Clause::Kind::kStatement) own.insert(c.statement.text);
    }
  }
  std::vector<std::string> primitive;
  for (const auto& s : Logged()) {
    if (!own.contains(s.sql) && s.sql.rfind("select count(*)", 0) != 0) {
      primitive.push_back(s.sql);
    }
  }
  EXPECT_EQ(primitive,
            (std::vector<std::string>{"create table dbo.P_Sanad_Type( Sanad_CD  integer)",
                                      "ALTER TABLE P_Sanad_Type ADD Sanad_DSC nvarchar(150)"}));
  for (const auto& s : Logged()) EXPECT_TRUE(s.ok) << s.sql << ": " << s.error;
}

// Endorsement rows without a line number are numbered after the largest number present, so the
// key (SH_B, SH_ID) can be put on and a later run numbers its new rows the same way. (Numbering
// from 1 on every run would repeat a number a policy already holds and fail every later run.)
TEST_F(AgencyTablesTest, EndorsementLinesAreNumberedAfterTheLargestAndKeyed) {
  Setup("create table A_FASQ (SH_B nvarchar(50), SH_ID int, SHARH nvarchar(50))");
  Setup(
      "insert into A_FASQ values ('P-1', 2, N'الحاقيه'), ('P-1', NULL, N'فسخ'), "
      "('P-2', NULL, 'a'), ('P-3', NULL, 'b')");
  CarryOutStep(*state_, StepNo(8));
  EXPECT_EQ(Query("select SH_ID from A_FASQ order by SH_ID"), (Rows{{"2"}, {"3"}, {"4"}, {"5"}}));
  // The key holds: a repeated (SH_B, SH_ID) is refused.
  EXPECT_THROW(Setup("insert into A_FASQ (SH_B, SH_ID) values ('P-1', 2)"), client::ProviderError);

  // A later run meets one new row without a number and gives it the next one.
  Setup("insert into A_FASQ (SH_B, SH_ID) values ('P-1', 1)");
  Setup("alter table A_FASQ drop constraint PK_A_FASQ");
  Setup("alter table A_FASQ alter column SH_ID int NULL");
  Setup("insert into A_FASQ (SH_B, SH_ID) values ('P-1', NULL)");
  CarryOutStep(*state_, StepNo(8));
  EXPECT_EQ(Query("select SH_ID from A_FASQ where SH_B = 'P-1' order by SH_ID"),
            (Rows{{"1"}, {"2"}, {"3"}, {"6"}}));

  // All five statements go through the query component, each as its one line.
  ClearLog();
  CarryOutStep(*state_, StepNo(8));
  int lines = 0;
  for (const auto& l : Logged()) {
    if (l.sql.find("A_FASQ") != std::string::npos && l.sql.rfind("ALTER TABLE A_FASQ ADD", 0)) {
      EXPECT_EQ(l.sql.substr(l.sql.size() - 2), "\r\n") << l.sql;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 5);
}

TEST_F(AgencyTablesTest, SeedTablesDocumentTypesAlwaysTenRowsExpenseGroupsOnlyWhenEmpty) {
  Setup("create table P_Sanad_Type (Sanad_CD int, Sanad_DSC nvarchar(50), Extra int)");
  Setup("insert into P_Sanad_Type values (99, 'old', 1)");
  Setup(
      "create table P_TGHAZINEH (CGH int primary key, NGH nvarchar(100) not null, "
      "SHARH nvarchar(100))");
  Setup("insert into P_TGHAZINEH values (7, N'اجاره', NULL)");
  for (int run = 0; run < 2; ++run) {
    CarryOutStep(*state_, StepNo(36));
    CarryOutStep(*state_, StepNo(64));
  }
  const Rows types = Query("select Sanad_CD, Sanad_DSC from P_Sanad_Type");
  ASSERT_EQ(types.size(), 10u);
  EXPECT_EQ(types[0], (std::vector<std::string>{"1", "سند صدور بيمه نامه"}));
  EXPECT_EQ(types[9], (std::vector<std::string>{"10", "سند برگشت چک"}));
  EXPECT_EQ(state_->connection.ColumnList("P_Sanad_Type"),
            (std::vector<std::string>{"Sanad_CD", "Sanad_DSC"}));
  // A table with a user row keeps it alone; an empty one gets both groups.
  EXPECT_EQ(Query("select CGH, NGH from P_TGHAZINEH"), (Rows{{"7", "اجاره"}}));
  Setup("delete from P_TGHAZINEH");
  CarryOutStep(*state_, StepNo(64));
  EXPECT_EQ(Query("select CGH, NGH, SHARH from P_TGHAZINEH order by CGH"),
            (Rows{{"1", "هزينه هاي ثابت", ""}, {"2", "هزينه هاي غير ثابت", ""}}));
}

TEST_F(AgencyTablesTest, TablesCreatedByTheirOwnStatementKeepCompositeKeysAndIdentities) {
  for (int n : {24, 33, 39, 53}) CarryOutStep(*state_, StepNo(n));
  // P_TKarmozd is keyed by all three codes, not by INS_CD alone.
  Setup(
      "insert into P_TKarmozd (INS_CD, BZR_CD, COM_CD, PURSANT) values (1, 1, 1, 5), "
      "(1, 2, 1, 6)");
  EXPECT_THROW(Setup("insert into P_TKarmozd (INS_CD, BZR_CD, COM_CD) values (1, 2, 1)"),
               client::ProviderError);
  Setup("insert into P_Cash_Users (CK, CASH_CD) values (1, 1), (1, 2)");
  EXPECT_THROW(Setup("insert into P_Cash_Users (CK, CASH_CD) values (1, 2)"),
               client::ProviderError);
  // Proposals are numbered by the server.
  Setup("insert into T_Offers (NTH) values (N'رضا'), (N'مريم')");
  EXPECT_EQ(Query("select Offer_ID, NTH from T_Offers order by Offer_ID"),
            (Rows{{"1", "رضا"}, {"2", "مريم"}}));
  // Formulas: keyed by (CG, CTH, CB), Formula_ID unique on its own.
  Setup("insert into T_Advantage_Formulas (Formula_ID, CG, CTH, CB) values (1, 1, 1, 1)");
  EXPECT_THROW(Setup("insert into T_Advantage_Formulas (Formula_ID, CG, CTH, CB) values "
                     "(1, 1, 1, 2)"),
               client::ProviderError);
  EXPECT_THROW(Setup("insert into T_Advantage_Formulas (Formula_ID, CG, CTH, CB) values "
                     "(2, 1, 1, 1)"),
               client::ProviderError);

  // A second run finds every table: only the adds of missing columns could be sent, and none
  // is; the guarded creations are not sent either.
  ClearLog();
  for (int n : {24, 33, 39}) CarryOutStep(*state_, StepNo(n));
  EXPECT_TRUE(LoggedSql().empty()) << LoggedSql().front();
}

TEST_F(AgencyTablesTest, AccountHoldersOfGroupTwoGetTheirGroupNameBoundAsAParameter) {
  OlderAccountHolders();
  Setup(
      "insert into P_TTHESAB (CTH, NTH, CG, NG) values (1, N'علي', 2, NULL), "
      "(2, N'حسن', 1, N'کارمند'), (3, N'زهرا', 2, 'x')");
  CarryOutStep(*state_, StepNo(17));
  EXPECT_EQ(Query("select CTH, NG from P_TTHESAB order by CTH"),
            (Rows{{"1", "بيمه گذار"}, {"2", "کارمند"}, {"3", "بيمه گذار"}}));
  // Without the columns an older version had, the step stops with the server's text.
  Setup("drop table P_TTHESAB");
  Setup("create table P_TTHESAB (CTH int, CG int, NG nvarchar(50), [TO] nvarchar(9))");
  EXPECT_THROW(CarryOutStep(*state_, StepNo(17)), client::ProviderError);
}

TEST_F(AgencyTablesTest, WideningAndRebuiltKeysAndIndexesOnAnOlderDatabase) {
  Setup("create table T_SMS_Inbox (ID int NOT NULL IDENTITY (1, 1), SMS_TEXT nvarchar(100))");
  Setup("create table T_Credit_Cash (Cash_CD integer NOT NULL PRIMARY KEY, INS_COM_CD int)");
  Setup("insert into T_Credit_Cash values (1, 10), (2, 20)");
  for (int n : {44, 58, 59}) CarryOutStep(*state_, StepNo(n));
  const std::string long_text(450, 'x');
  Setup("insert into T_SMS_Inbox (SMS_TEXT) values ('" + long_text + "')");
  EXPECT_EQ(Query("select len(SMS_TEXT) from T_SMS_Inbox"), (Rows{{"450"}}));
  // One credit line per company; history rows must name an existing line.
  EXPECT_THROW(Setup("insert into T_Credit_Cash (Cash_CD, INS_COM_CD) values (3, 10)"),
               client::ProviderError);
  EXPECT_THROW(Setup("insert into T_Credit_Cash_History (SH_B, Cash_CD) values ('P-1', 9)"),
               client::ProviderError);
  Setup("insert into T_Credit_Cash_History (SH_B, Cash_CD) values ('P-1', 1)");

  // Steps 58 and 59 rebuild after their gauge advances: a failure there leaves both advanced.
  Setup("drop index IX_T_Credit_Cash on T_Credit_Cash");
  Setup("insert into T_Credit_Cash (Cash_CD, INS_COM_CD) values (3, 10)");
  state_->SetMaximum(GaugeId::kSteps, 100);
  state_->SetProgress(GaugeId::kSteps, 0);
  EXPECT_THROW(CarryOutStep(*state_, StepNo(58)), client::ProviderError);
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).progress(), 1);
  // The count is read after the adds, so Gauge2 shows the step's one extra advance.
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).maximum(), 6);
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).progress(), 1);
}

TEST_F(AgencyTablesTest, DataThatBreaksAKeyStopsTheStepWithTheServersText) {
  struct Case {
    int step;
    const char* setup;
  };
  const Case cases[] = {
      // Two plans share (SH_A, SH_B, NOE_AQSAT).
      {1,
       "create table A_AQSAT (SH_A int, SH_B nvarchar(50), NOE_AQSAT nvarchar(50));"
       "insert into A_AQSAT values (1, 'P', 'x'), (1, 'P', 'x')"},
      // Rows but no ID column: the NOT NULL add is refused.
      {9, "create table A_GHAVALEH (SH_R int, CA int); insert into A_GHAVALEH values (1, 1)"},
      // A repeated (SH_R, CA) in the cash-box ledger.
      {11,
       "create table A_GMSANDUQ (SH_R int, CA int not null);"
       "insert into A_GMSANDUQ values (1, 1), (1, 1)"},
      // A null key column that no statement fills.
      {52,
       "create table P_TBimeh_Wage_DT (CB int not null, Wage_Year nvarchar(50));"
       "insert into P_TBimeh_Wage_DT values (1, NULL)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    Setup(c.setup);
    ClearLog();
    try {
      CarryOutStep(*state_, StepNo(c.step));
      ADD_FAILURE() << "step " << c.step << " succeeded";
    } catch (const client::ProviderError& e) {
      const auto logged = Logged();
      ASSERT_FALSE(logged.empty());
      EXPECT_FALSE(logged.back().ok);
      EXPECT_EQ(logged.back().error, e.message());
    }
  }
}

}  // namespace
}  // namespace updater
