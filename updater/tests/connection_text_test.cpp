/*
 * Checks how a selection of product, database kind and SQL version turns into a connection string,
 * and what becomes of an open connection when the next attempt is abandoned, refused or fails. The
 * string cases run ReadSelection and BuildConnectionText on fresh settings, while the other tests
 * call OpenConnection on the state held by the fixture. Both routes take input from the server
 * name file beside the program and from dialog_, so a test sets these before the call. Where an
 * earlier connection must survive, its open count has to stay at 1.
 */
#include "updater/connection_text.h"

#include <gtest/gtest.h>

#include "client/provider_error.h"
#include "platform/executable.h"
#include "test_env.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

using testing::UpdaterTest;

constexpr char kSspi[] =
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;";

// The hosted and web entries differ in every field, so a string built from the wrong one cannot
// match the expected text.
platform::Settings ShippedLikeSettings() {
  platform::Settings s;
  s.access_password = platform::Secret("0123456789");
  s.hosted = {"203.0.113.4", "network2", "network2", platform::Secret("Hx7qzzP0a9")};
  s.web = {"203.0.113.5", "AgencyWeb", "webuser", platform::Secret("W3bPa55wd")};
  return s;
}

class ConnectionTextTest : public UpdaterTest {
 protected:
  // The connection text of `selection`, with ServerName.txt holding `server_file` (nullopt: none).
  std::string TextFor(const Selection& selection, const std::optional<std::string>& server_file) {
    // The cases share one directory, so a file left by the previous case has to go before a
    // nullopt case runs.
    fs::remove(exe_dir() / kServerNameFile);
    // Binary mode keeps the \r\n bytes exactly as the case gives them. The temporary stream closes
    // at the end of the statement, so the file is complete before ReadSelection looks for it.
    if (server_file) std::ofstream(exe_dir() / kServerNameFile, std::ios::binary) << *server_file;
    ConnectionSettings s;
    ReadSelection(selection, exe_dir(), s);
    dialog_.file = "/data/Touch Pos.mdb";
    BuildConnectionText(selection, ShippedLikeSettings(), dialog_, s);
    EXPECT_FALSE(s.cancel_flag);
    return s.connection_text.reveal();
  }
};

TEST_F(ConnectionTextTest, EachCaseBuildsItsString) {
  const std::string computer = LocalComputerName();
  // With an empty name the expected data source would shrink to \SQLEXPRESS and the cases would
  // prove nothing about the computer name.
  ASSERT_FALSE(computer.empty());
  struct Case {
    const char* what;
    Selection selection;
    std::optional<std::string> server_file;
    std::string text;
  };
  using K = DatabaseKind;
  // Stops right before the catalog name, because what follows it varies: a data source, or just a
  // closing semicolon for SQL 2000 and 2012. The local Network2 string has no closing semicolon,
  // so that case starts from kSspi instead.
  const std::string general = std::string(kSspi) + "Initial Catalog=";
  // A selection lists the product item, kind, SQL version item, web and local. For example {2,
  // kSqlServer, 1, false, false} is Folio on SQL 2005, and with SRV\INST as the file's first line
  // it ends in "Folio;Data Source=SRV\INST".
  const Case cases[] = {
      {"SQL 2008, no file",
       {0, K::kSqlServer, 2, false, false},
       std::nullopt,
       general + "Agency;Data Source=" + computer + "\\SQLEXPRESS"},
      {"SQL 2005, file: its first line only",
       {2, K::kSqlServer, 1, false, false},
       "SRV\\INST\r\nOTHER\\X\r\n",
       general + "Folio;Data Source=SRV\\INST"},
      {"empty first line counts as absent",
       {6, K::kSqlServer, 2, false, false},
       "\r\nSRV\r\n",
       general + "Touchpos;Data Source=" + computer + "\\SQLEXPRESS"},
      {"SQL 2000 names no data source",
       {4, K::kSqlServer, 0, false, false},
       "SRV\\INST",
       general + "Bistro;"},
      {"SQL 2012 names no data source",
       {5, K::kSqlServer, 3, false, false},
       "SRV\\INST",
       general + "Treasury;"},
      {"Gemma", {3, K::kSqlServer, 2, false, false}, "SRV", general + "Gemma;Data Source=SRV"},
      {"Network2 Local ignores file and version",
       {1, K::kSqlServer, 2, false, true},
       "SRV",
       std::string(kSspi) + "Initial Catalog=network2"},
      {"Network2 hosted",
       {1, K::kSqlServer, 2, true, false},
       std::nullopt,
       "Provider=SQLOLEDB.1;Password=Hx7qzzP0a9;Persist Security Info=True;User ID=network2;"
       "Initial Catalog=network2;Data Source=203.0.113.4"},
      {"Agency Web",
       {0, K::kSqlServer, 2, true, true},
       "SRV",
       "Data Source=203.0.113.5;Initial Catalog=AgencyWeb;User ID=webuser;Password=W3bPa55wd;"},
      {"Web matters only for the agency",
       {2, K::kSqlServer, 0, true, false},
       std::nullopt,
       general + "Folio;"},
      {"Local matters only for Network2",
       {0, K::kSqlServer, 0, false, true},
       std::nullopt,
       general + "Agency;"},
      {"Access ignores Web and Local",
       {0, K::kAccess, 2, true, true},
       "SRV",
       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/data/Touch Pos.mdb;"
       "Persist Security Info=False; Jet OLEDB:Database Password=0123456789"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFor(c.selection, c.server_file), c.text) << c.what;
  // The Access case stands last in the table, so the latest filter recorded is the one from its
  // file dialog.
  EXPECT_EQ(dialog_.filters.back(), "DataBase Files(*.mdb)|*.mdb");
}

TEST_F(ConnectionTextTest, OracleAndACancelledDialogAbandonAndLeaveTheConnectionAsItWas) {
  Open(0);
  // The table marks this database, so the list read below shows which one the connection is still
  // on.
  Setup("create table Kept (a int)");
  state_->selection.kind = DatabaseKind::kOracle;
  EXPECT_FALSE(OpenConnection(*state_, dialog_));
  EXPECT_TRUE(state_->settings.cancel_flag);
  state_->selection.kind = DatabaseKind::kAccess;
  // No file stands for a dialog the user cancelled.
  dialog_.file = std::nullopt;
  EXPECT_FALSE(OpenConnection(*state_, dialog_));
  EXPECT_EQ(state_->connection.open_count(), 1);
  EXPECT_EQ(state_->connection.TableList(), (std::vector<std::string>{"Kept"}));
  // A later SQL Server attempt clears the flag and opens normally.
  state_->selection.kind = DatabaseKind::kSqlServer;
  state_->selection.product_item = 2;
  EXPECT_TRUE(OpenConnection(*state_, dialog_));
  EXPECT_FALSE(state_->settings.cancel_flag);
  // Folio has no tables, so an empty list shows the connection has left the database that holds
  // Kept.
  EXPECT_TRUE(state_->connection.TableList().empty());
}

TEST_F(ConnectionTextTest, UnreadableServerFileFailsBeforeTheConnectionIsTouched) {
  Open(0);
  // A directory under the file's name exists but cannot be read as text, which sets this case
  // apart from a missing file.
  fs::create_directory(exe_dir() / kServerNameFile);
  state_->selection.product_item = 2;
  EXPECT_THROW(OpenConnection(*state_, dialog_), platform::IoError);
  EXPECT_TRUE(state_->connection.IsOpen());
  EXPECT_EQ(state_->connection.open_count(), 1);
}

TEST_F(ConnectionTextTest, FailedOpenLeavesTheConnectionClosedAndShowsNoSecret) {
  MakeState(ShippedLikeSettings());
  state_->selection.product_item = 1;  // hosted: 203.0.113.4 is not mapped to this machine
  try {
    OpenConnection(*state_, dialog_);
    FAIL();
  } catch (const client::ProviderError& e) {
    // Comparing the whole text also proves that no login name or password was added to it.
    EXPECT_STREQ(e.what(),
                 "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access "
                 "denied.");
  }
  EXPECT_FALSE(state_->connection.IsOpen());
  // Mapped to a local instance it opens as the SQL login, checked like any other.
  platform::Settings mapped = ShippedLikeSettings();
  mapped.local_instances = {{"203.0.113.4", "MSSQLSERVER"}};
  mapped.hosted.catalog = "Network2";
  MakeState(mapped);
  state_->selection.product_item = 1;
  // The server is now reached, but its login does not exist yet, so opening still fails. Once the
  // login is created, the same state opens without being rebuilt.
  EXPECT_THROW(OpenConnection(*state_, dialog_), client::ProviderError);
  engine::Instance(data_root() / "MSSQLSERVER").CreateLogin("network2", "Hx7qzzP0a9");
  EXPECT_TRUE(OpenConnection(*state_, dialog_));
}

TEST_F(ConnectionTextTest, AServerNameThatWouldAddAttributesIsRefusedNamingTheFile) {
  Open(0);
  state_->selection.product_item = 2;
  // SQL 2008 takes its server from the file; with item 0 the name would be ignored and nothing
  // refused.
  state_->selection.sql_version_item = 2;
  // Covers a semicolon that would begin another pair, and both kinds of quote.
  for (const char* line : {"(local);Initial Catalog=Treasury", "\"(local)\"", "SRV'x"}) {
    std::ofstream(exe_dir() / kServerNameFile, std::ios::binary) << line << "\r\n";
    try {
      OpenConnection(*state_, dialog_);
      FAIL() << line;
    } catch (const platform::IoError& e) {
      EXPECT_NE(std::string(e.what()).find((exe_dir() / kServerNameFile).string()),
                std::string::npos)
          << e.what();
    }
    // The connection is left as it was, on the database it had.
    EXPECT_EQ(state_->connection.open_count(), 1);
    EXPECT_TRUE(state_->connection.IsOpen());
  }
}

TEST_F(ConnectionTextTest, MissingProductDatabaseFailsWithTheServerText) {
  engine::Instance(data_root() / "MSSQLSERVER").DropDatabase("Folio");
  state_->selection.product_item = 2;
  try {
    OpenConnection(*state_, dialog_);
    FAIL();
  } catch (const client::ProviderError& e) {
    EXPECT_STREQ(e.what(),
                 "Cannot open database \"Folio\" requested by the login. The login failed.");
  }
}

TEST_F(ConnectionTextTest, ComputerNameDenotesThisMachineToTheEngine) {
  // SQL 2008 without ServerName.txt: COMPUTER\SQLEXPRESS is the engine's SQLEXPRESS instance.
  engine::Instance::Create(data_root() / "SQLEXPRESS").CreateDatabase("Folio");
  state_->selection.sql_version_item = 2;
  state_->selection.product_item = 2;
  EXPECT_TRUE(OpenConnection(*state_, dialog_));
}

}  // namespace
}  // namespace updater
