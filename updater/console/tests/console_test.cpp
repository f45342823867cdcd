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

}  // namespace
}  // namespace updater::console
