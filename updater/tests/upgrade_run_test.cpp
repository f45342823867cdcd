/*
 * Drives RunUpgrade against a real embedded database and checks three things: the statements it
 * logs, the gauge and label reports it sends, and the schema and rows it leaves. A test usually
 * fills lists_, prepares tables through Prepare, and then calls Run, which records each key the
 * upgrade asks a list for. Several tests share SmallList, so a change to one of its steps moves
 * expected statements and gauge numbers in more than one place. MakeState replaces state_, so
 * selections have to be set after it, not before.
 */
#include "updater/upgrade_run.h"

#include <gtest/gtest.h>

#include "client/provider_error.h"
#include "test_env.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

using catalogue::Clause;
using catalogue::OwnStatement;
using catalogue::ProductList;
using catalogue::Step;
using testing::UpdaterTest;
using Sql = std::vector<std::string>;
using Kind = Clause::Kind;

// Leaves the clause's own statement at its default; a kStatement clause gets its statement filled
// in by the caller.
Clause C(Kind kind, std::string column = "", std::string type = "") {
  Clause c;
  c.kind = kind;
  c.column = std::move(column);
  c.type = std::move(type);
  return c;
}

// The password is the bound parameter :p1, so the text holds no secret. The log is compared with
// this text exactly, trailing spaces and line ends included.
constexpr char kSeed[] =
    " INSERT INTO P_PASS  (CK,NK,PASSWORD)\r\n  VALUES (1,'مديري سيستم',:p1)  \r\n";

// Three steps in the shapes the catalogue uses: a plain table step, a step that never counts and
// seeds its empty table with a bound setting, and a step that counts late and alters.
ProductList SmallList(const std::string& key) {
  ProductList list;
  list.key = key;
  // On a table that already has CKala and NKala, only Fi is missing, so this step sends a single
  // ALTER.
  Step kala{1,
            "P_Kala",
            {C(Kind::kCreate, "CKala", "integer"), C(Kind::kCount),
             C(Kind::kAdd, "NKala", "nvarchar(50)"), C(Kind::kAdd, "Fi", "money")}};
  // The guard makes the run count the table's rows first, which is the "select count(*)" statement
  // the tests expect before the insert. That read is sent on every run, the insert only when the
  // count is zero.
  Clause seed = C(Kind::kStatement);
  seed.statement = {OwnStatement::Path::kQuery, OwnStatement::Guard::kWhenTableEmpty,
                    OwnStatement::Binding::kInitialPassword, "", kSeed};
  Step pass{2,
            "P_Pass",
            {C(Kind::kCreate, "CK", "nvarchar(50)"), C(Kind::kAdd, "NK", "nvarchar(50)"),
             C(Kind::kAdd, "PASSWORD", "nvarchar(100)"), seed}};
  pass.extra_gauge2_advances = 1;
  // The count stands after the first add, so it sees ShF and CK even when the table has just been
  // made. Only the alter is left to advance the column gauge after it.
  Step gm{3,
          "A_GMTHesab",
          {C(Kind::kCreate, "ShF", "integer  PRIMARY KEY "), C(Kind::kAdd, "CK", "integer"),
           C(Kind::kCount), C(Kind::kAlter, "CK", "nvarchar(50)")}};
  list.steps = {kala, pass, gm};
  return list;
}

class UpgradeRunTest : public UpdaterTest {
 protected:
  // The lookup notes the key before searching, so lookups_ also shows keys that have no list. An
  // unknown key gives nullptr. The connection is still open when the run returns, and the tests
  // read the result through it.
  RunOutcome Run(int product_item) {
    state_->selection.product_item = product_item;
    return RunUpgrade(*state_, dialog_, [this](std::string_view key) -> const ProductList* {
      lookups_.emplace_back(key);
      auto it = lists_.find(std::string(key));
      return it == lists_.end() ? nullptr : &it->second;
    });
  }
  // Opens product `item`'s database to prepare it, then closes again.
  void Prepare(int item, const std::vector<std::string>& statements) {
    Open(item);
    for (const auto& s : statements) Setup(s);
    state_->connection.Close();
  }
  // What the port was told of Gauge1: (maximum, progress) at each change.
  std::vector<std::pair<int, int>> StepGauge() {
    std::vector<std::pair<int, int>> p;
    for (const auto& g : progress_.gauges) {
      // Both gauges report into one list in the order of their changes, so the other gauge's
      // events are left out here.
      if (g.id == GaugeId::kSteps) p.emplace_back(g.maximum, g.progress);
    }
    return p;
  }

  std::map<std::string, ProductList> lists_;
  Sql lookups_;
};

// First run: P_Kala lacks only Fi, while P_Pass and A_GMTHesab are missing and are built whole.
// Second run: every table and column is there and P_Pass has its row, so creates, adds and the
// seed all drop out.
TEST_F(UpgradeRunTest, SmallListOnAnOlderDatabaseThenASecondRunThatSendsNothingPlain) {
  lists_["Bistro"] = SmallList("Bistro");
  platform::Settings config;
  // The quote in the password matters: pasted into the SQL text instead of bound, it would end the
  // string literal early.
  config.bistro_initial_password = platform::Secret("Zq'9");
  MakeState(config);
  Prepare(4, {"create table P_Kala (CKala int, NKala nvarchar(50))", "create table Other (a int)"});

  ASSERT_EQ(Run(4), RunOutcome::kCompleted);
  EXPECT_EQ(LoggedSql(),
            (Sql{"ALTER TABLE P_Kala ADD Fi money", "create table dbo.P_Pass( CK  nvarchar(50))",
                 "ALTER TABLE P_Pass ADD NK nvarchar(50)",
                 "ALTER TABLE P_Pass ADD PASSWORD nvarchar(100)",
                 "select count(*) as NumRec from P_Pass\r\n", kSeed,
                 "create table dbo.A_GMTHesab( ShF  integer  PRIMARY KEY )",
                 "ALTER TABLE A_GMTHesab ADD CK integer",
                 "ALTER TABLE A_GMTHesab ALTER COLUMN CK nvarchar(50)"}));
  for (const auto& s : Logged()) {
    EXPECT_EQ(s.product, "Bistro");
    EXPECT_EQ(s.sql.find("Zq'9"), std::string::npos);
  }
  // Index 5 is the seed insert. A clause's own statement is logged under the number and table of
  // the step it belongs to.
  EXPECT_EQ(Logged()[5].step, "2");
  EXPECT_EQ(Logged()[5].table, "P_Pass");
  // Gauge1: maximum the two tables there were; the third step finds it full already.
  EXPECT_EQ(StepGauge(), (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}, {2, 2}}));
  // Step 3 counted after its first add: two columns, one alter, full.
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).maximum(), 2);
  EXPECT_EQ(state_->gauge(GaugeId::kColumns).progress(), 1);
  EXPECT_EQ(progress_.completed, (Sql{"عمليات ارتقاء با موفقيت پايان پذيرفت"}));
  client::QueryResult pass = state_->connection.ExecuteQuery("select CK, NK, PASSWORD from P_Pass");
  ASSERT_EQ(pass.rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(pass.rows[0][1]), "مديري سيستم");
  EXPECT_EQ(std::get<std::string>(pass.rows[0][2]), "Zq'9");

  ClearLog();
  // Assigning empties the recorder in place, so the MainState built on it goes on reporting to the
  // same object.
  progress_ = {};
  // The four tables are now P_Kala, Other, P_Pass and A_GMTHesab. With three steps in the list the
  // step gauge stops at 3 of 4, yet the run still completes.
  ASSERT_EQ(Run(4), RunOutcome::kCompleted);
  // Only the ones that run on every run: the emptiness read, and the alter.
  EXPECT_EQ(LoggedSql(), (Sql{"select count(*) as NumRec from P_Pass\r\n",
                              "ALTER TABLE A_GMTHesab ALTER COLUMN CK nvarchar(50)"}));
  // Four tables now: the maximum rises first, then the progress goes back to 0.
  EXPECT_EQ(StepGauge(),
            (std::vector<std::pair<int, int>>{{4, 2}, {4, 0}, {4, 1}, {4, 2}, {4, 3}}));
  // These are the columns of the five add clauses in list order. A label is sent even when the
  // column exists and nothing is altered; create clauses send none.
  EXPECT_EQ(progress_.fields, (Sql{"NKala", "Fi", "NK", "PASSWORD", "CK"}));
  EXPECT_EQ(state_->connection.ExecuteQuery("select * from P_Pass").rows.size(), 1u);
}

// A list is on offer for Gemma, but the run never asks for it. It still opens the database, takes
// the step gauge's maximum from the two tables and reports completion with the progress at 0.
TEST_F(UpgradeRunTest, KeyWithoutABranchRunsNoStepButCompletes) {
  lists_["Gemma"] = SmallList("Gemma");
  Prepare(3, {"create table A (a int)", "create table B (b int)"});
  progress_ = {};
  ASSERT_EQ(Run(3), RunOutcome::kCompleted);
  EXPECT_TRUE(lookups_.empty());
  EXPECT_TRUE(LoggedSql().empty());
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).maximum(), 2);
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).progress(), 0);
  EXPECT_EQ(progress_.completed.size(), 1u);
}

// The prepared row is there to show that its data goes with the table. The drop names LOGIN and
// the table was made as Login, so the name has to match whatever its case.
TEST_F(UpgradeRunTest, Network2DropsItsLogTableFirstAndMakesItAgainEmpty) {
  ProductList net;
  net.key = "Network2";
  net.drop_table_first = "LOGIN";
  net.steps = {Step{1,
                    "Login",
                    {C(Kind::kCreate, "ID", "integer"), C(Kind::kCount),
                     C(Kind::kAdd, "USER_NAME", "nvarchar(50)")}}};
  lists_["Network2"] = net;
  // "Local" opens catalog network2 on this machine's default instance.
  state_->selection.local = true;
  Prepare(1, {"create table Login (ID int, USER_NAME nvarchar(50))",
              "insert into Login values (1, 'مدير')"});
  ASSERT_EQ(Run(1), RunOutcome::kCompleted);
  std::vector<testing::LoggedStatement> log = Logged();
  // The three are the drop, the create and the add of USER_NAME. The drop belongs to no step,
  // hence its step of "null".
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].sql, "drop table LOGIN");
  EXPECT_EQ(log[0].step, "null");
  EXPECT_EQ(log[1].sql, "create table dbo.Login( ID  integer)");
  EXPECT_EQ(log[1].step, "1");
  EXPECT_EQ(state_->connection.ColumnList("Login"), (Sql{"ID", "USER_NAME"}));
  EXPECT_TRUE(state_->connection.ExecuteQuery("select * from Login").rows.empty());
}

// The first open counts as one. Agency reconnects after steps 1 and 3, giving 3 opens, but over
// the web it keeps its single connection. Touchpos reconnects after step 2, giving 2 opens with or
// without the web box.
TEST_F(UpgradeRunTest, ReconnectPointsAndTheAgencyWebRule) {
  ProductList agency = SmallList("Agency");
  agency.reconnect_after = {1, 3};
  lists_["Agency"] = agency;
  ProductList touch = SmallList("Touchpos");
  touch.reconnect_after = {2};
  lists_["Touchpos"] = touch;
  platform::Settings config;
  config.web = {"203.0.113.5", "Agency", "webuser", platform::Secret("W3b")};
  // Maps the web server's address to the default instance in the test's data root, so the web
  // cases stay on this machine.
  config.local_instances = {{"203.0.113.5", "MSSQLSERVER"}};
  engine::Instance(data_root() / "MSSQLSERVER").CreateLogin("webuser", "W3b");
  struct Case {
    int item;
    bool web;
    int opens;
  };
  for (Case c : {Case{0, false, 3}, Case{0, true, 1}, Case{6, true, 2}, Case{6, false, 2}}) {
    // A new state for each case starts open_count afresh. The databases are kept, so later cases
    // may find their tables already made.
    MakeState(config);
    state_->selection.web = c.web;
    ASSERT_EQ(Run(c.item), RunOutcome::kCompleted);
    EXPECT_EQ(state_->connection.open_count(), c.opens) << c.item << " web " << c.web;
    EXPECT_TRUE(state_->connection.IsOpen());
  }
}

// The lookup gives nullptr, so no step runs, yet the gauge ends full: 100 is clamped to the
// maximum of 3, one for each table. Compare the Gemma run above, which stays at 0.
TEST_F(UpgradeRunTest, AgencyEndsWithStepGaugeAt100ClampedEvenWithoutAList) {
  Prepare(0, {"create table A (a int)", "create table B (b int)", "create table C (c int)"});
  ASSERT_EQ(Run(0), RunOutcome::kCompleted);  // no agency list yet
  EXPECT_EQ(lookups_, (Sql{"Agency"}));
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).progress(), 3);
  EXPECT_EQ(state_->gauge(GaugeId::kSteps).percent(), 100);
  EXPECT_EQ(progress_.completed.size(), 1u);
}

TEST_F(UpgradeRunTest, FirstErrorEndsTheRunAndTheNextRunStartsFromStepOne) {
  lists_["Treasury"] = SmallList("Treasury");
  Prepare(5, {"create table A_GMTHesab (ShF int primary key, CK int)",
              "insert into A_GMTHesab values (1, 5)", "create table P_Kala (x int)"});
  // A view in the way of step 2: adding a column to it fails.
  Prepare(5, {"create view P_Pass as select x as CK from P_Kala"});
  // The exception is caught by hand so that its message can be checked for the table's name. FAIL
  // is reached only if the run returns normally.
  try {
    Run(5);
    FAIL();
  } catch (const client::ProviderError& e) {
    EXPECT_NE(std::string(e.what()).find("P_Pass"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(progress_.completed.empty());
  std::vector<testing::LoggedStatement> log = Logged();
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(log.back().ok);
  EXPECT_EQ(log.back().step, "2");
  for (const auto& s : log) EXPECT_NE(s.table, "A_GMTHesab");  // step 3 never ran
  EXPECT_EQ(state_->connection.ColumnList("P_Kala"), (Sql{"x", "NKala", "Fi"}));  // done stays done

  Prepare(5, {"drop view P_Pass"});
  ClearLog();
  progress_ = {};
  ASSERT_EQ(Run(5), RunOutcome::kCompleted);
  // The label shows that the second run began at step 1, although that step had nothing left to
  // send. The first logged statement is therefore step 2's create.
  EXPECT_EQ(progress_.tables.front(), "P_Kala");
  EXPECT_EQ(LoggedSql().front(), "create table dbo.P_Pass( CK  nvarchar(50))");
  EXPECT_EQ(progress_.completed.size(), 1u);
}

TEST_F(UpgradeRunTest, OracleAbandonsSilentlyBeforeAnythingIsOpened) {
  lists_["Agency"] = SmallList("Agency");
  state_->selection.kind = DatabaseKind::kOracle;
  EXPECT_EQ(Run(0), RunOutcome::kAbandoned);
  EXPECT_FALSE(state_->connection.IsOpen());
  EXPECT_TRUE(progress_.gauges.empty());
  EXPECT_TRUE(progress_.completed.empty());
  EXPECT_TRUE(lookups_.empty());
}

TEST_F(UpgradeRunTest, RestaurantCatalogueSeedsItsManagerOnceWithTheConfiguredPassword) {
  platform::Settings config;
  config.bistro_initial_password = platform::Secret("4");
  MakeState(config);
  state_->selection.product_item = 4;
  // Calls RunUpgrade directly so that the real catalogue is used instead of lists_. The second run
  // must neither fail nor add a second manager row.
  ASSERT_EQ(RunUpgrade(*state_, dialog_, catalogue::ListFor), RunOutcome::kCompleted);
  ASSERT_EQ(RunUpgrade(*state_, dialog_, catalogue::ListFor), RunOutcome::kCompleted);
  client::QueryResult rows = state_->connection.ExecuteQuery("select CK, PASSWORD from P_Pass");
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(rows.rows[0][1]), "4");
  for (const auto& s : Logged()) {
    EXPECT_TRUE(s.ok) << s.sql << ": " << s.error;
    // Looks for the quoted value, since a bare 4 could just as well be part of a column length.
    EXPECT_EQ(s.sql.find("'4'"), std::string::npos) << s.sql;
  }
}

}  // namespace
}  // namespace updater
