#include "client/connection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/connection_string.h"
#include "client/provider_error.h"
#include "engine/server/server.h"

namespace client {
namespace {

namespace fs = std::filesystem;

constexpr char kServerGone[] =
    "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.";
constexpr char kAccessPassword[] = "0123456789";
constexpr char kHostedPassword[] = "Hx7-q=zz";  // never appears in any message

// A data root with the instances the programs' strings reach: the default instance and
// SQLEXPRESS of this machine, and HOSTED standing in for a remote server with its SQL logins; and
// one Access file.
class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("client_test_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    engine::Instance main_instance = engine::Instance::Create(root_ / "MSSQLSERVER");
    main_instance.CreateDatabase("Agency");
    main_instance.CreateDatabase("network2");
    engine::Instance express = engine::Instance::Create(root_ / "SQLEXPRESS");
    express.CreateDatabase("Agency");
    engine::Instance hosted = engine::Instance::Create(root_ / "HOSTED");
    hosted.CreateDatabase("network2");
    hosted.CreateLogin("network2", kHostedPassword);
    hosted.CreateLogin("u", kHostedPassword);
    access_file_ = root_ / "Touch.mdb";
    engine::Session file(access_file_, "", engine::Dialect::kAccess, true);
    file.SetDatabasePassword(kAccessPassword);
    settings_.data_root = root_;
    settings_.local_instances = {{"192.0.2.10", "HOSTED"}};
  }
  void TearDown() override { fs::remove_all(root_); }

  // The provider's text of opening `text`, or "" when it opens.
  std::string OpenError(const std::string& text) {
    Connection c(settings_);
    try {
      c.Open(text);
      EXPECT_TRUE(c.IsOpen());
      return "";
    } catch (const ProviderError& e) {
      EXPECT_FALSE(c.IsOpen());
      return e.what();
    }
  }

  fs::path root_;
  fs::path access_file_;
  ClientSettings settings_;
};

TEST_F(ConnectionTest, EveryStringTheUpdaterBuildsReachesItsBackendOrFailsAsTheProviderDid) {
  const std::string computer = engine::ComputerName();
  const std::string sspi =
      "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;";
  const std::string hosted = std::string("Provider=SQLOLEDB.1;Password=") + kHostedPassword +
                             ";Persist Security Info=True;User ID=network2;"
                             "Initial Catalog=network2;Data Source=";
  const std::string web =
      "Initial Catalog=Agency;User ID=agency_web;Password=" + std::string(kHostedPassword) + ";";
  struct Case {
    std::string text;
    std::string error;  // empty: opens
  };
  const Case cases[] = {
      // General string, SQL 2005/2008: this computer's SQLEXPRESS or ServerName.txt's instance.
      {sspi + "Initial Catalog=Agency;Data Source=" + computer + "\\SQLEXPRESS", ""},
      {sspi + "Initial Catalog=Agency;Data Source=" + computer + "\\sqlexpress", ""},
      {sspi + "Initial Catalog=Agency;Data Source=(local)", ""},
      {sspi + "Initial Catalog=Agency;Data Source=localhost\\SQLEXPRESS", ""},
      {sspi + "Initial Catalog=Agency;Data Source=OTHERPC\\SQLEXPRESS", kServerGone},
      // An instance this machine does not have is a missing server, never a new instance.
      {sspi + "Initial Catalog=Agency;Data Source=localhost\\TYPO", kServerGone},
      {sspi + "Initial Catalog=master;Data Source=" + computer + "\\NEW", kServerGone},
      // General string, SQL 2000/2012: no data source, the default instance.
      {sspi + "Initial Catalog=Agency;", ""},
      {sspi + "Initial Catalog=Folio;",
       "Cannot open database \"Folio\" requested by the login. The login failed."},
      // Internet-service product, "Local" ticked.
      {sspi + "Initial Catalog=network2", ""},
      // Hosted string: reachable only through the settings' mapping.
      {hosted + "192.0.2.10", ""},
      {hosted + "198.51.100.7", kServerGone},
      // The SQL login is checked: a wrong password and an unknown login fail alike.
      {"Provider=SQLOLEDB.1;Password=wrong;User ID=network2;Initial Catalog=network2;"
       "Data Source=192.0.2.10",
       "Login failed for user 'network2'."},
      {"Provider=SQLOLEDB.1;Password=" + std::string(kHostedPassword) +
           ";User ID=nobody;Initial Catalog=network2;Data Source=192.0.2.10",
       "Login failed for user 'nobody'."},
      {"Provider=SQLOLEDB.1;User ID=network2;Initial Catalog=network2;Data Source=192.0.2.10",
       "Login failed for user 'network2'."},
      // Integrated security connects as this machine's user, whatever login is named beside it.
      {sspi + "User ID=nobody;Password=x;Initial Catalog=network2;Data Source=192.0.2.10", ""},
      // Web string, no provider named: SQLOLEDB.1 stays in force.
      {"Data Source=192.0.2.10;Initial Catalog=network2;User ID=u;Password=" +
           std::string(kHostedPassword) + ";",
       ""},
      {"Data Source=198.51.100.8;" + web, kServerGone},
      {"Data Source=192.0.2.10;" + web, "Login failed for user 'agency_web'."},
      // Access file with the database password.
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + access_file_.string() +
           ";Persist Security Info=False; Jet OLEDB:Database Password=" + kAccessPassword,
       ""},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + access_file_.string() +
           ";Persist Security Info=False; Jet OLEDB:Database Password=" + kHostedPassword,
       "Not a valid password."},
      {"Provider=MSDAORA.1;Data Source=orcl;Password=" + std::string(kHostedPassword),
       "Provider cannot be found. It may not be properly installed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, c.text.find("Password")));
    std::string error = OpenError(c.text);
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(error.find(kHostedPassword), std::string::npos);
    // No user name either, but in the server's own text of a failed login.
    if (error.rfind("Login failed for user '", 0) != 0) {
      EXPECT_EQ(error.find("network2"), std::string::npos) << "no user name in " << error;
    }
  }
}

TEST_F(ConnectionTest, NoConnectionCreatesAnInstance) {
  settings_.local_instances = {{"remote", "TYPO"}};
  const std::string sspi = "Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=master;";
  for (const char* server : {"localhost\\TYPO", "remote", "(local)\\Typo"}) {
    EXPECT_EQ(OpenError(sspi + "Data Source=" + server), kServerGone) << server;
  }
  EXPECT_FALSE(fs::exists(root_ / "TYPO"));
  fs::path empty_root = root_ / "empty";
  settings_.data_root = empty_root;
  EXPECT_EQ(OpenError(sspi), kServerGone);
  EXPECT_FALSE(fs::exists(empty_root));
}

TEST_F(ConnectionTest, AccessFileErrorsAreJetsAndTheFileIsNeverWritten) {
  const std::string jet = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=";
  const std::string password = ";Jet OLEDB:Database Password=" + std::string(kAccessPassword);
  std::string missing = (root_ / "none.mdb").string();
  EXPECT_EQ(OpenError(jet + missing + password), "Could not find file '" + missing + "'.");
  std::string nowhere = (root_ / "none" / "x.mdb").string();
  EXPECT_EQ(OpenError(jet + nowhere + password),
            "'" + nowhere +
                "' is not a valid path.  Make sure that the path name is spelled correctly and "
                "that you are connected to the server on which the file resides.");
  fs::path empty = root_ / "empty.mdb";
  std::ofstream(empty).close();
  EXPECT_EQ(OpenError(jet + empty.string() + password),
            "Unrecognized database format '" + empty.string() + "'.");
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ConnectionTest, AQuotedFilePathHoldsSeparatorsAndAddsNoAttribute) {
  // A path holding ';', '=' and quotes opens as the file it names, with its own password.
  fs::path odd = root_ / "a;Provider=foo;Initial Catalog=X 'b\"c.mdb";
  fs::copy_file(access_file_, odd);
  std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedValue(odd.string()) +
                     ";Jet OLEDB:Database Password=" + kAccessPassword;
  EXPECT_EQ(OpenError(text), "");
  EXPECT_EQ(OpenError(text + "x"), "Not a valid password.");
}

// Jet's "Mode": a connection that asks for the file alone shuts out every other while open, and
// opens only while no other connection has the file; other modes share the file.
TEST_F(ConnectionTest, AccessShareExclusiveModeHoldsTheFileAlone) {
  const std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + access_file_.string() +
                           ";Jet OLEDB:Database Password=" + kAccessPassword;
  const std::string in_use = "Could not use '" + access_file_.string() + "'; file already in use.";
  struct Case {
    std::string mode;
    bool exclusive;
  };
  const Case cases[] = {
      {"Share Exclusive", true},   {"ReadWrite|Share Exclusive", true},
      {" share exclusive ", true}, {"12", true},
      {"Share Deny None", false},  {"ReadWrite", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Connection held(settings_);
    held.Open(text + ";Mode=" + c.mode);
    EXPECT_EQ(OpenError(text), c.exclusive ? in_use : "");
    held.Close();
    Connection shared(settings_);
    shared.Open(text);
    EXPECT_EQ(OpenError(text + ";Mode=" + c.mode), c.exclusive ? in_use : "");
  }
}

class OpenConnectionTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    conn_ = std::make_unique<Connection>(settings_);
    conn_->Open("Provider=SQLOLEDB.1;Integrated Security=SSPI;Initial Catalog=Agency");
  }
  std::unique_ptr<Connection> conn_;
};

TEST_F(OpenConnectionTest, BoundValueTravelsBesideTheTextUnchanged) {
  conn_->Execute("create table dbo.P_Pass (CK int, PASSWORD nvarchar(100), NOTE nvarchar(20))");
  // Quotes, a statement separator, a comment marker and Persian text: spliced, any of them
  // would break the statement or change what it does.
  const std::string value = "x'); drop table P_Pass; -- \"مديري سيستم\" يک :p1";
  conn_->ExecuteQuery("insert into P_Pass values (1, :p1, ':p1')\r\n", {{"p1", value}});
  QueryResult r = conn_->ExecuteQuery("select PASSWORD, NOTE from P_Pass where PASSWORD = :P1",
                                      {{"p1", value}});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(std::get<std::string>(r.rows[0][0]), value);
  EXPECT_EQ(std::get<std::string>(r.rows[0][1]), ":p1");
  EXPECT_EQ(r.columns, (std::vector<std::string>{"PASSWORD", "NOTE"}));
}

TEST_F(OpenConnectionTest, MarkerWithoutValueAndEmptyTextAreRefusedBeforeTheServer) {
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const ProviderError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] {
              conn_->ExecuteQuery("select :p2", {{"p1", int64_t{1}}});
            }),
            "Parameter object is improperly defined. Inconsistent or incomplete information was "
            "provided.");
  EXPECT_EQ(message([&] { conn_->Execute(""); }),
            "Command text was not set for the command object.");
  EXPECT_EQ(message([&] { conn_->Execute("select * from Nope"); }), "Invalid object name 'Nope'.");
  conn_->Close();
  EXPECT_EQ(message([&] { conn_->TableList(); }),
            "Operation is not allowed when the object is closed.");
}

TEST_F(OpenConnectionTest, FirstErrorOfABatchIsRaised) {
  conn_->Execute("create table T (a int)");
  try {
    conn_->Execute("insert into T values ('x')\ninsert into Nope values (1)");
    FAIL();
  } catch (const ProviderError& e) {
    EXPECT_EQ(e.number(), 245);
    EXPECT_STREQ(e.what(),
                 "Conversion failed when converting the varchar value 'x' to data type int.");
  }
}

TEST_F(OpenConnectionTest, CatalogueListsTablesAndViewsAndColumnsByBareName) {
  conn_->Execute("create table dbo.A_GMTHesab (ID int, [كد عنوان] money)");
  conn_->Execute("create view V_X as select ID from A_GMTHesab");
  std::vector<std::string> tables = conn_->TableList();
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"A_GMTHesab", "V_X"}));
  EXPECT_EQ(conn_->ColumnList("a_gmthesab"), (std::vector<std::string>{"ID", "كد عنوان"}));
  EXPECT_TRUE(conn_->ColumnList("Nope").empty());
}

TEST_F(OpenConnectionTest, ReconnectOpensTheSameDatabaseAgain) {
  conn_->Execute("create table T (a int)");
  EXPECT_EQ(conn_->open_count(), 1);
  conn_->Reconnect();
  conn_->Reconnect();
  EXPECT_EQ(conn_->open_count(), 3);
  EXPECT_EQ(conn_->TableList(), (std::vector<std::string>{"T"}));
}

}  // namespace
}  // namespace client
