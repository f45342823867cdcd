#include "updater/console/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/server/server.h"

namespace updater::console {
namespace {

namespace fs = std::filesystem;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("console_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    engine::Instance::Create(root_ / "MSSQLSERVER").CreateDatabase("Gemma");
    client::ClientSettings cs;
    cs.data_root = root_;
    connection_ = std::make_unique<client::Connection>(cs);
    connection_->Open("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=Gemma;");
  }
  void TearDown() override {
    connection_.reset();
    fs::remove_all(root_);
  }

  fs::path root_;
  std::unique_ptr<client::Connection> connection_;
};

TEST_F(ConsoleTest, SeveralLinesRunAsOneBatchAndReportSuccess) {
  std::string text = CommandText({"create table T (id int)", "insert into T values (1)",
                                  "insert into T values (2)", "select * from T"});
  EXPECT_EQ(text,
            "create table T (id int)\r\ninsert into T values (1)\r\ninsert into T values (2)\r\n"
            "select * from T");
  EXPECT_EQ(Execute(*connection_, text), kSuccessMessage);
  client::QueryResult r = connection_->ExecuteQuery("select count(*) from T");
  EXPECT_EQ(std::get<int64_t>(r.rows.at(0).at(0)), 2);
}

TEST_F(ConsoleTest, ErrorsBecomeTheClassAndMessageText) {
  EXPECT_EQ(Execute(*connection_, "select * from Missing"),
            "Error class: EOleException\rError message: Invalid object name 'Missing'.");
  // Nothing of an empty text reaches the server: the data-access layer refuses it.
  EXPECT_EQ(Execute(*connection_, CommandText({})),
            "Error class: EOleException\r"
            "Error message: Command text was not set for the command object.");
  // The console stays usable on the same connection.
  EXPECT_EQ(Execute(*connection_, "select 1"), kSuccessMessage);
}

TEST_F(ConsoleTest, ASelectOfPersianTextComesBackAsRows) {
  Outcome o = RunScript(*connection_,
                        "create table Kala (Id int, Name nvarchar(50))\r\n"
                        "insert into Kala values (1, N'دفتر حساب'), (2, NULL)\r\n"
                        "select Id, Name from Kala order by Id");
  EXPECT_EQ(o.message, kSuccessMessage);
  ASSERT_EQ(o.result_sets.size(), 1u);
  const client::QueryResult& r = o.result_sets[0].result;
  EXPECT_EQ(r.columns, (std::vector<std::string>{"Id", "Name"}));
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(CellText(r.rows[0][0]), "1");
  EXPECT_EQ(CellText(r.rows[0][1]), "دفتر حساب");
  EXPECT_EQ(CellText(r.rows[1][1]), "NULL");
  EXPECT_FALSE(o.result_sets[0].more_rows);
  EXPECT_EQ(o.messages, (std::vector<std::string>{"(2 rows affected)", "(2 rows affected)"}));
}

TEST_F(ConsoleTest, AnErrorShowsItsNumberLevelStateAndLine) {
  Outcome o = RunScript(*connection_, "select 1\r\n\r\nselect * from Missing");
  // The message box says exactly what Execute says.
  EXPECT_EQ(o.message, Execute(*connection_, "select * from Missing"));
  ASSERT_FALSE(o.messages.empty());
  EXPECT_EQ(o.messages.back(),
            "Msg 208, Level 16, State 1, Line 3\nInvalid object name 'Missing'.");
}

TEST_F(ConsoleTest, TwoResultSetsAndGoBatches) {
  Outcome o = RunScript(*connection_,
                        "create table T (id int)\r\ngo\r\n"
                        "insert into T values (1)\r\n  GO  \r\n"
                        "select id from T\r\nselect 'x' as c, 2 as d\r\nGO\r\n");
  EXPECT_EQ(o.message, kSuccessMessage);
  ASSERT_EQ(o.result_sets.size(), 2u);
  EXPECT_EQ(o.result_sets[0].result.columns, (std::vector<std::string>{"id"}));
  EXPECT_EQ(o.result_sets[1].result.columns, (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(CellText(o.result_sets[1].result.rows.at(0).at(0)), "x");
  // A failing batch does not stop the next one; its error is the one reported.
  Outcome failed = RunScript(*connection_, "select * from Missing\nGO\nselect 5");
  EXPECT_EQ(failed.message,
            "Error class: EOleException\rError message: Invalid object name 'Missing'.");
  ASSERT_EQ(failed.result_sets.size(), 1u);
  EXPECT_EQ(CellText(failed.result_sets[0].result.rows.at(0).at(0)), "5");
  // Only GO lines: nothing to run, refused like an empty text.
  EXPECT_EQ(RunScript(*connection_, "GO").message,
            "Error class: EOleException\r"
            "Error message: Command text was not set for the command object.");
}

TEST_F(ConsoleTest, RowsPastTheLimitAreLeftOutAndNoted) {
  Outcome o =
      RunScript(*connection_,
                "create table D (d int)\n"
                "insert into D values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9),(10)\n"
                "select a.d, b.d, c.d, e.d from D a cross join D b cross join D c cross join D e");
  EXPECT_EQ(o.message, kSuccessMessage);
  ASSERT_EQ(o.result_sets.size(), 1u);
  EXPECT_EQ(o.result_sets[0].result.rows.size(), kRowLimit);
  EXPECT_TRUE(o.result_sets[0].more_rows);
}

}  // namespace
}  // namespace updater::console
