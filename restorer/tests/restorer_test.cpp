// The restore tool's core and its command line against the embedded engine: names, statements,
// connection strings, and restores that succeed, find no file or are refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/provider_error.h"
#include "engine/server/server.h"
#include "platform/computer_name.h"
#include "platform/executable.h"
#include "restorer/cli/run_cli.h"
#include "restorer/products.h"
#include "restorer/restore_run.h"
#include "restorer/restore_statement.h"
#include "updater/tests/start_without_arguments.h"

namespace restorer {
namespace {

namespace fs = std::filesystem;

TEST(ProductsTest, DatabaseNamesAndDescriptions) {
  const std::pair<const char*, const char*> names[] = {
      {"Bistro", "Bistro"},
      {"Touchpos", "Touchpos"},
      {"Agency", "Agency"},
      {"Linkup_net", "network2"},
      {"Folio", "Folio"},
      {"Ledgerly", "Ledgerly"},
      {"Tiras_Sell", "treasury"},
      {"Zephyr", "Zephyr"},
      {"linkup_net", "linkup_net"},
      {"My Shop]x", "My Shop]x"},
      {"", ""},
  };
  for (const auto& [text, database] : names) EXPECT_EQ(DatabaseNameFor(text), database) << text;
  ASSERT_EQ(kProducts.size(), 8u);
  EXPECT_EQ(kProducts[kStartProductItem].text, "Zephyr");
  for (size_t i = 0; i < kProducts.size(); ++i) {
    // Folio alone has none; the others are Persian sentences in the system's letter forms.
    EXPECT_EQ(kProducts[i].description.empty(), kProducts[i].text == "Folio") << i;
    EXPECT_EQ(kProducts[i].description.find("\xDB\x8C"), std::string_view::npos) << i;  // U+06CC
  }
}

TEST(ProductsTest, NameFileIsReadButTheProductBoxDecides) {
  fs::path dir = fs::temp_directory_path() / ("restorer_names_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / kDatabaseNameFile) << "FromFile\r\n";
  EXPECT_EQ(DeriveDatabaseName("Tiras_Sell", dir), "treasury");
  EXPECT_EQ(DeriveDatabaseName("Typed", dir), "Typed");
  // A name file that cannot be read is reported.
  fs::remove(dir / kDatabaseNameFile);
  fs::create_directory(dir / kDatabaseNameFile);
  EXPECT_THROW(DeriveDatabaseName("Zephyr", dir), platform::IoError);
  fs::remove_all(dir);
}

TEST(RestoreStatementTest, NameBracketedPathQuotedReplaceAppended) {
  struct Case {
    const char* name;
    const char* path;
    bool replace;
    const char* sql;
  };
  const Case cases[] = {
      {"Zephyr", "/b/z.bak", false, "RESTORE DATABASE [Zephyr] FROM DISK='/b/z.bak'"},
      {"Zephyr", "/b/z.bak", true, "RESTORE DATABASE [Zephyr] FROM DISK='/b/z.bak' WITH REPLACE"},
      {"network2", "/b/o'brien's.bak", false,
       "RESTORE DATABASE [network2] FROM DISK='/b/o''brien''s.bak'"},
      {"a]b", "/x", false, "RESTORE DATABASE [a]]b] FROM DISK='/x'"},
      {"x] FROM DISK='/etc' --", "/y'; DROP DATABASE master --", true,
       "RESTORE DATABASE [x]] FROM DISK='/etc' --] FROM DISK='/y''; DROP DATABASE master --' "
       "WITH REPLACE"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildRestoreStatement(c.name, c.path, c.replace), c.sql);
}

TEST(RestoreConnectionTextTest, ByServerKind) {
  const std::string master =
      "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
      "Initial Catalog=master;";
  EXPECT_EQ(RestoreConnectionText(ServerKind::kSql2000, "FILESRV\\X", "PC1"), master);
  EXPECT_EQ(RestoreConnectionText(ServerKind::kSql2008, "FILESRV\\X", "PC1"),
            master + "Data Source=FILESRV\\X");
  EXPECT_EQ(RestoreConnectionText(ServerKind::kSql2008, "", "PC1"),
            master + "Data Source=PC1\\SQLEXPRESS");
  EXPECT_EQ(RestoreConnectionText(ServerKind::kAccess, "FILESRV", "PC1"), "");
  EXPECT_EQ(RestoreConnectionText(ServerKind::kOracle11g, "FILESRV", "PC1"), "");
  EXPECT_EQ(DesignedConnectionText("(local)"), master + "Data Source=(local)");
}

// A data root with a backup of "Zephyr" (one row) taken on the default instance, and a folder
// standing for the tool's.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("restorer_test_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(tool_dir());
    backup_ = (root_ / "zephyr o'clock.bak").string();
    other_backup_ = (root_ / "other.bak").string();
    engine::Instance instance = engine::Instance::Create(data_root() / "MSSQLSERVER");
    instance.CreateDatabase("Zephyr");
    instance.CreateDatabase("Other");
    Sql("MSSQLSERVER", "Zephyr", "create table T (id int); insert into T values (1)");
    Sql("MSSQLSERVER", "master", "BACKUP DATABASE Zephyr TO DISK='" + Quoted(backup_) + "'");
    Sql("MSSQLSERVER", "master", "BACKUP DATABASE Other TO DISK='" + Quoted(other_backup_) + "'");
    Sql("MSSQLSERVER", "Zephyr", "insert into T values (2)");
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string Quoted(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out;
  }
  client::ClientSettings Client() const {
    client::ClientSettings cs;
    cs.data_root = data_root();
    return cs;
  }
  void Sql(const std::string& instance, const std::string& db, const std::string& sql) {
    client::Connection c(Client());
    c.Open("Provider=SQLOLEDB.1;Initial Catalog=" + db + ";Data Source=.\\" + instance);
    c.Execute(sql);
  }
  // The rows of Zephyr.T on `instance`.
  int64_t Rows(const std::string& instance) {
    client::Connection c(Client());
    c.Open("Provider=SQLOLEDB.1;Initial Catalog=Zephyr;Data Source=.\\" + instance);
    return std::get<int64_t>(c.ExecuteQuery("select count(*) from T").rows.at(0).at(0));
  }

  fs::path data_root() const { return root_ / "data"; }
  fs::path tool_dir() const { return root_ / "bin"; }

  fs::path root_;
  std::string backup_, other_backup_;
};

TEST_F(RestoreTest, RestoresOverTheDatabaseOfTheProduct) {
  Restorer r({}, Client(), tool_dir());
  RestoreRequest req{ServerKind::kSql2000, "Zephyr", backup_, false};
  ASSERT_EQ(Rows("MSSQLSERVER"), 2);
  EXPECT_EQ(r.Restore(req), RestoreOutcome::kRestored);
  EXPECT_EQ(r.last_statement(), "RESTORE DATABASE [Zephyr] FROM DISK='" + Quoted(backup_) + "'");
  EXPECT_EQ(Rows("MSSQLSERVER"), 1);
}

TEST_F(RestoreTest, RefusedWithoutReplacementThenRestoredWithIt) {
  Restorer r({}, Client(), tool_dir());
  RestoreRequest req{ServerKind::kSql2000, "Zephyr", other_backup_, false};
  try {
    r.Restore(req);
    FAIL() << "restored a backup of another database without replacement";
  } catch (const client::ProviderError& e) {
    EXPECT_NE(std::string(e.what()).find("The backup set holds a backup of a database other"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Rows("MSSQLSERVER"), 2);  // untouched
  req.replace = true;
  EXPECT_EQ(r.Restore(req), RestoreOutcome::kRestored);
  EXPECT_THROW(Rows("MSSQLSERVER"), client::ProviderError);  // Zephyr now holds Other's tables
}

TEST_F(RestoreTest, MissingFileSendsNothingAfterOpening) {
  Restorer r({}, Client(), tool_dir());
  for (std::string path : {std::string(), (root_ / "nope.bak").string(), root_.string()}) {
    EXPECT_EQ(r.Restore({ServerKind::kSql2000, "Zephyr", path, true}), RestoreOutcome::kFileMissing)
        << path;
    EXPECT_TRUE(r.connection().IsOpen());
    EXPECT_EQ(r.last_statement(), "");
  }
}

TEST_F(RestoreTest, ServerNameFileAndItsDefaultForSql2008) {
  // No ServerName.txt: this computer's name and SQLEXPRESS, as the updater names it. While this
  // machine has no such instance, it is a missing server, and nothing is created.
  Restorer r({}, Client(), tool_dir());
  EXPECT_THROW(r.Restore({ServerKind::kSql2008, "Zephyr", backup_, false}), client::ProviderError);
  EXPECT_FALSE(fs::exists(data_root() / "SQLEXPRESS"));
  engine::Instance::Create(data_root() / "SQLEXPRESS");
  EXPECT_EQ(r.Restore({ServerKind::kSql2008, "Zephyr", backup_, false}), RestoreOutcome::kRestored);
  EXPECT_EQ(Rows("SQLEXPRESS"), 1);
  // The file names the instance; SQL 2000 ignores it.
  engine::Instance::Create(data_root() / "SECOND");
  std::ofstream(tool_dir() / kServerNameFile) << "(local)\\SECOND\nignored\n";
  EXPECT_EQ(r.Restore({ServerKind::kSql2008, "Zephyr", backup_, false}), RestoreOutcome::kRestored);
  EXPECT_EQ(Rows("SECOND"), 1);
  std::ofstream(tool_dir() / kServerNameFile) << "FARAWAY\\SQL\n";
  EXPECT_EQ(r.Restore({ServerKind::kSql2000, "Zephyr", backup_, true}), RestoreOutcome::kRestored);
  EXPECT_THROW(r.Restore({ServerKind::kSql2008, "Zephyr", backup_, true}), client::ProviderError);
  EXPECT_FALSE(r.connection().IsOpen());
  // A line that would add attributes to the connection string is refused, naming the file.
  std::ofstream(tool_dir() / kServerNameFile) << "(local)\\SECOND;Initial Catalog=Other\n";
  try {
    r.Restore({ServerKind::kSql2008, "Zephyr", backup_, true});
    FAIL();
  } catch (const platform::IoError& e) {
    EXPECT_NE(std::string(e.what()).find((tool_dir() / kServerNameFile).string()),
              std::string::npos);
  }
}

TEST_F(RestoreTest, AccessAndOracleKeepTheStringOfTheConnection) {
  platform::Settings config;
  config.restore_instance = "(local)\\FIXED";
  engine::Instance::Create(data_root() / "FIXED");
  Restorer r(config, Client(), tool_dir());
  // First the designed string: the configured instance.
  EXPECT_EQ(r.Restore({ServerKind::kAccess, "Zephyr", backup_, false}), RestoreOutcome::kRestored);
  EXPECT_EQ(Rows("FIXED"), 1);
  // Then the string of the last attempt, even one that failed.
  std::ofstream(tool_dir() / kServerNameFile) << "FARAWAY\\SQL\n";
  EXPECT_THROW(r.Restore({ServerKind::kSql2008, "Zephyr", backup_, true}), client::ProviderError);
  EXPECT_THROW(r.Restore({ServerKind::kOracle11g, "Zephyr", backup_, true}), client::ProviderError);
  // An unreadable ServerName.txt stops the attempt before the connection is touched.
  fs::remove(tool_dir() / kServerNameFile);
  fs::create_directory(tool_dir() / kServerNameFile);
  EXPECT_THROW(r.Restore({ServerKind::kSql2000, "Zephyr", backup_, true}), platform::IoError);
}

TEST_F(RestoreTest, CommandLineExitStatusAndMessages) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err_part;
  };
  const std::string data = data_root().string();
  const std::vector<Case> cases = {
      {{"--kind", "sql2000", "--data-root", data, "--file", backup_},
       0,
       "فايل پشتيبان با موفقيت بازيابي شد\n",
       ""},
      {{"--kind", "sql2000", "--data-root", data, "--product", "Zephyr", "--file", other_backup_},
       1,
       "",
       "The backup set holds a backup of a database other"},
      {{"--kind", "sql2000", "--data-root", data, "--file", other_backup_, "--replace", "--product",
        "Linkup_net"},
       0,
       "فايل پشتيبان با موفقيت بازيابي شد\n",
       ""},
      {{"--kind", "sql2000", "--data-root", data, "--file", (root_ / "none.bak").string()},
       1,
       "فايل پشتيبان موجود نيست\n",
       ""},
      // This machine has no SQLEXPRESS instance: no success, and none is created.
      {{"--kind", "sql2008", "--data-root", data, "--file", backup_},
       1,
       "",
       "SQL Server does not exist or access denied."},
      {{"--data-root", data}, 2, "", "--file is needed"},
      {{"--kind", "mysql", "--file", backup_}, 2, "", "unknown server kind 'mysql'"},
      {{"--file"}, 2, "", "--file needs a value"},
      {{"--frobnicate"}, 2, "", "unknown option '--frobnicate'"},
      {{"--config", (root_ / "missing.conf").string(), "--file", backup_}, 2, "", ""},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCli(c.args, tool_dir(), out, err), c.status) << c.args.back();
    EXPECT_EQ(out.str(), c.out) << c.args.back();
    EXPECT_NE(err.str().find(c.err_part), std::string::npos) << err.str();
  }
  EXPECT_FALSE(fs::exists(data_root() / "SQLEXPRESS"));
  // The restore into "network2" above came from the product text "Linkup_net".
  client::Connection c(Client());
  EXPECT_NO_THROW(c.Open("Provider=SQLOLEDB.1;Initial Catalog=network2;Data Source=."));
}

TEST(RestorerBinaryTest, WithoutArgumentsSaysWhyNoWindowOpens) {
  // Without arguments the tool opens its window, which needs a display: with none it says so
  // (built without windows, it says that).
  const testing_programs::Outcome bare = testing_programs::StartWithoutDisplay(RESTORER_BINARY, "");
  EXPECT_EQ(bare.exit_status, 2);
  EXPECT_EQ(bare.error_text, testing_programs::NoWindowText("restorer"));
}

// A connection that cannot be opened: the server's text as it is, then a line naming the server
// tried and how to choose another; a restore the server refuses gets no such line.
TEST_F(RestoreTest, CommandLineSaysWhichServerAFailedConnectionTried) {
  std::ofstream(tool_dir() / kServerNameFile) << "FARAWAY\\SQL\r\n";
  std::ostringstream out, err;
  EXPECT_EQ(
      cli::RunCli({"--data-root", data_root().string(), "--file", backup_}, tool_dir(), out, err),
      cli::kNotRestored);
  const std::string text = err.str();
  EXPECT_TRUE(text.ends_with(
      "\nrestorer: tried the database \"master\" on the server \"FARAWAY\\SQL\", named in "
      "ServerName.txt beside restorer; --kind sql2000 chooses this computer's default instance\n"))
      << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

  std::ostringstream refused_out, refused_err;
  EXPECT_EQ(cli::RunCli({"--kind", "sql2000", "--data-root", data_root().string(), "--product",
                         "Zephyr", "--file", other_backup_},
                        tool_dir(), refused_out, refused_err),
            cli::kNotRestored);
  EXPECT_EQ(refused_err.str().find("restorer: tried"), std::string::npos) << refused_err.str();
}

TEST_F(RestoreTest, CommandLineHelpListsEveryOptionAndExits0) {
  for (const char* ask : {"--help", "-?", "-h"}) {
    std::ostringstream out, err;
    EXPECT_EQ(cli::RunCli({ask}, tool_dir(), out, err), cli::kRestored) << ask;
    EXPECT_TRUE(err.str().empty());
    const std::string help = out.str(), usage = cli::kUsage;
    EXPECT_TRUE(help.starts_with(usage));
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
      std::string option = usage.substr(at, usage.find_first_of(" ]|", at) - at);
      EXPECT_NE(help.find("  " + option + " "), std::string::npos) << option << " not explained";
    }
    EXPECT_NE(help.find("Exit status: 0 restored"), std::string::npos);
  }
}

}  // namespace
}  // namespace restorer
