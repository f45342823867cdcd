// The behaviour every backend owes a Connection, run on the embedded engine and, through ODBC, on
// the SQLite driver and on FreeTDS's driver talking to the engine's TDS server (sqlserverd, one
// for the test program, a database of its own for each test). Statements keep to what both
// dialects accept; where their words differ (error texts), each backend's own is expected.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "client/engine_backend.h"
#include "client/odbc_backend.h"
#include "client/provider_error.h"
#include "client/tests/sqlserverd_env.h"
#include "engine/server/server.h"

namespace client {
namespace {

namespace fs = std::filesystem;

enum class Kind { kEngine, kSqliteOdbc, kTdsOdbc };

std::string KindName(const ::testing::TestParamInfo<Kind>& info) {
  switch (info.param) {
    case Kind::kEngine:
      return "Engine";
    case Kind::kSqliteOdbc:
      return "SqliteOdbc";
    case Kind::kTdsOdbc:
      return "TdsOdbc";
  }
  return "";
}

// A SQL Server string for the test server's login, as the programs write them.
std::string TdsConnectionString(const test::SqlserverdLogin& login, const std::string& database) {
  return "Provider=SQLOLEDB.1;Password=" + login.password +
         ";Persist Security Info=True;User ID=" + login.user + ";Initial Catalog=" + database +
         ";Data Source=127.0.0.1," + std::to_string(login.port);
}

class BackendBehaviourTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("client_behaviour_" + std::to_string(getpid()) + "_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (GetParam() == Kind::kEngine) {
      engine::Instance instance = engine::Instance::Create(dir_ / "MSSQLSERVER");
      instance.CreateDatabase("Agency");
      backend_ = std::make_unique<EngineBackend>(dir_ / "MSSQLSERVER", "Agency", "");
    } else if (GetParam() == Kind::kTdsOdbc) {
      const test::SqlserverdLogin& login = test::Sqlserverd();
      ASSERT_NE(login.port, 0);
      static int databases = 0;
      const std::string database = "Agency" + std::to_string(++databases);
      OdbcBackend(SqlServerOdbcTarget(ConnectionString::Parse(TdsConnectionString(login, "master")),
                                      "FreeTDS"),
                  5)
          .Execute("CREATE DATABASE " + database);
      backend_ = std::make_unique<OdbcBackend>(
          SqlServerOdbcTarget(ConnectionString::Parse(TdsConnectionString(login, database)),
                              "FreeTDS"),
          5);
    } else {
      OdbcTarget target{"Driver={SQLite3};Database=" + (dir_ / "agency.db").string() + ";",
                        "SQLite3",
                        "the test database",
                        {}};
      backend_ = std::make_unique<OdbcBackend>(target, 5);
    }
  }
  void TearDown() override {
    backend_.reset();
    fs::remove_all(dir_);
  }

  // The provider's text and number of what `call` throws.
  template <typename F>
  std::pair<std::string, int> ErrorOf(F&& call) {
    try {
      call();
    } catch (const ProviderError& e) {
      return {e.what(), e.number()};
    }
    return {"no error", 0};
  }

  fs::path dir_;
  std::unique_ptr<Backend> backend_;
};

// Quotes, a statement separator, a comment marker, a marker-like text and Persian letters (yeh
// U+064A, both kafs): spliced into the text, any of them would break the statement or change
// what it does.
const std::string kAwkward = "x'); drop table P_Pass; -- \"مديري سيستم\" يک کد :p1";

TEST_P(BackendBehaviourTest, BoundValuesTravelBesideTheTextWithTheirTypes) {
  backend_->Execute(
      "create table P_Pass (CK int, PASSWORD nvarchar(100), NOTE nvarchar(20), AMOUNT float, "
      "BIG bigint, GONE int)");
  QueryResult inserted =
      backend_->Query("insert into P_Pass values (:ck, :p1, ':p1', :amount, :big, :gone)\r\n",
                      {{"ck", int64_t{7}},
                       {"p1", kAwkward},
                       {"amount", 2.5},
                       {"big", int64_t{5'000'000'000}},
                       {"gone", std::monostate{}}});
  EXPECT_TRUE(inserted.columns.empty());
  EXPECT_TRUE(inserted.rows.empty());
  // The same name twice, spelt two ways, and a name used before another.
  QueryResult r = backend_->Query(
      "select CK, PASSWORD, NOTE, AMOUNT, BIG, GONE from P_Pass "
      "where PASSWORD = :P1 and CK = :ck and NOTE <> :p1",
      {{"P1", kAwkward}, {"ck", int64_t{7}}, {"p1", kAwkward}});
  EXPECT_EQ(r.columns,
            (std::vector<std::string>{"CK", "PASSWORD", "NOTE", "AMOUNT", "BIG", "GONE"}));
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (std::vector<Value>{int64_t{7}, kAwkward, std::string(":p1"), 2.5,
                                           int64_t{5'000'000'000}, std::monostate{}}));
  EXPECT_TRUE(
      backend_->Query("select CK from P_Pass where CK = :ck", {{"ck", int64_t{8}}}).rows.empty());
  // A statement that touches no row is no error.
  backend_->Execute("update P_Pass set NOTE = 'x' where CK = 8");
  backend_->Query("delete from P_Pass where CK = :ck", {{"ck", int64_t{8}}});
  EXPECT_EQ(backend_->Query("select CK from P_Pass", {}).rows.size(), 1u);
}

TEST_P(BackendBehaviourTest, PersianTextAndCarriageReturnsInTheStatementArriveIntact) {
  // Pieces joined by a lone carriage return, as the programs' long definitions are; the literal
  // has no N prefix, as the programs write them.
  const std::string text = "مديري سيستم يک\rکد عنوان\r\nپايان\t.";
  backend_->Execute("create table T_Note (ID int,\rTXT nvarchar(200))");
  backend_->Execute("insert into T_Note\rvalues (1, '" + text + "')");
  QueryResult r = backend_->Query("select TXT from T_Note where ID = 1", {});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], Value(text));
}

TEST_P(BackendBehaviourTest, CatalogueListsTablesAndViewsAndColumnsByBareName) {
  backend_->Execute("create table A_GMTHesab (ID int, [كد عنوان] money)");
  // '_' would match any character in a search pattern: this table must not lend its columns.
  backend_->Execute("create table AXGMTHesab (OTHER int)");
  backend_->Execute("create view V_X as select ID from A_GMTHesab");
  std::vector<std::string> tables = backend_->TableList();
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"AXGMTHesab", "A_GMTHesab", "V_X"}));
  EXPECT_EQ(backend_->ColumnList("a_gmthesab"), (std::vector<std::string>{"ID", "كد عنوان"}));
  // A view's columns, by its name in any letter case.
  EXPECT_EQ(backend_->ColumnList("v_x"), (std::vector<std::string>{"ID"}));
  EXPECT_TRUE(backend_->ColumnList("Nope").empty());
  backend_->Execute("drop view V_X");
  tables = backend_->TableList();
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"AXGMTHesab", "A_GMTHesab"}));
}

TEST_P(BackendBehaviourTest, ErrorsCarryTheServersOwnText) {
  // The TDS server is the engine: its text and number are the engine's.
  const std::pair<std::string, int> missing =
      GetParam() == Kind::kSqliteOdbc
          ? std::pair<std::string, int>{"no such table: Nope (1)", 1}
          : std::pair<std::string, int>{"Invalid object name 'Nope'.", 208};
  EXPECT_EQ(ErrorOf([&] { backend_->Execute("select * from Nope"); }), missing);
  EXPECT_EQ(ErrorOf([&] {
              backend_->Query("select * from Nope where a = :p1", {{"p1", int64_t{1}}});
            }),
            missing);
  // The connection is still usable after an error.
  backend_->Execute("create table T (a int)");
  EXPECT_EQ(backend_->ColumnList("T"), (std::vector<std::string>{"a"}));
}

// A batch run for the query console: each result set in order, cut at the row limit with the cut
// told, the row counts of its changes and of its SELECTs, and an error returned (not thrown) with
// the server's text. The SQLite driver takes one statement per call, so there each statement is a
// batch of its own.
TEST_P(BackendBehaviourTest, RunBatchKeepsEveryResultSetRowCountAndError) {
  backend_->Execute("create table Q (a int, t nvarchar(10))");
  const std::vector<std::string> statements = {
      "insert into Q values (1, 'one')", "insert into Q values (2, NULL)",
      "select a, t from Q order by a", "select count(*) from Q"};
  BatchOutput out;
  const auto add = [&](BatchOutput part) {
    for (auto& set : part.result_sets) out.result_sets.push_back(std::move(set));
    for (auto& m : part.messages) out.messages.push_back(std::move(m));
    if (out.error.empty()) out.error = part.error;
  };
  if (GetParam() == Kind::kSqliteOdbc) {
    for (const std::string& statement : statements) add(backend_->RunBatch(statement, 1));
  } else {
    std::string batch;
    for (const std::string& statement : statements) batch += statement + "; ";
    add(backend_->RunBatch(batch, 1));
  }
  ASSERT_EQ(out.result_sets.size(), 2u);
  EXPECT_EQ(out.result_sets[0].result.columns, (std::vector<std::string>{"a", "t"}));
  ASSERT_EQ(out.result_sets[0].result.rows.size(), 1u);
  EXPECT_EQ(out.result_sets[0].result.rows[0],
            (std::vector<Value>{int64_t{1}, std::string("one")}));
  EXPECT_TRUE(out.result_sets[0].more_rows);
  EXPECT_EQ(out.result_sets[1].result.rows, (std::vector<std::vector<Value>>{{int64_t{2}}}));
  EXPECT_FALSE(out.result_sets[1].more_rows);
  std::vector<int64_t> counts;
  for (const BatchMessage& m : out.messages) {
    if (m.kind == BatchMessage::Kind::kRowCount) counts.push_back(m.rows);
  }
  // The inserts', then each SELECT's rows (all of them, past the limit too).
  EXPECT_EQ(counts, (std::vector<int64_t>{1, 1, 2, 1}));
  EXPECT_EQ(out.error, "");

  BatchOutput failed = backend_->RunBatch("select * from Nope", 10);
  const std::string missing =
      GetParam() == Kind::kSqliteOdbc ? "no such table: Nope (1)" : "Invalid object name 'Nope'.";
  EXPECT_EQ(failed.error, missing);
  ASSERT_FALSE(failed.messages.empty());
  EXPECT_EQ(failed.messages[0].text, missing);
  EXPECT_EQ(failed.messages[0].number, GetParam() == Kind::kSqliteOdbc ? 1 : 208);
  EXPECT_TRUE(failed.result_sets.empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendBehaviourTest,
                         ::testing::Values(Kind::kEngine, Kind::kSqliteOdbc, Kind::kTdsOdbc),
                         KindName);

}  // namespace
}  // namespace client
