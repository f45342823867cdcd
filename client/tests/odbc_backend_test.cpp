#include "client/odbc_backend.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/connection.h"
#include "client/provider_error.h"
#include "engine/server/server.h"

namespace client {
namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "Hx7-q=zz01";
constexpr char kUser[] = "net_login7";

TEST(StripOdbcPrefixesTest, LeavesTheServersTextAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"[unixODBC][FreeTDS][SQL Server]Invalid object name 'T'.", "Invalid object name 'T'."},
      {"[Microsoft][ODBC Driver Manager] Data source name not found",
       " Data source name not found"},
      {"[SQLite]no such table: x (1)", "no such table: x (1)"},
      {"Invalid column name 'a[1]'.", "Invalid column name 'a[1]'."},
      {"[unterminated", "[unterminated"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StripOdbcPrefixes(in), out) << in;
}

class OdbcFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("client_odbc_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    settings_.data_root = dir_;
    settings_.odbc_login_timeout_seconds = 2;
  }
  void TearDown() override { fs::remove_all(dir_); }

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

  fs::path dir_;
  ClientSettings settings_;
};

// A port of 127.0.0.1 that nothing listens on for as long as this lives: bound, never listening,
// so a connection is refused at once.
class DeadPort {
 public:
  DeadPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(a);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), size), 0);
    EXPECT_EQ(getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size), 0);
    port_ = ntohs(a.sin_port);
  }
  ~DeadPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(OdbcFixture, UnreachableServerIsNamedAndNoSecretIsShown) {
  settings_.sql_server = {BackendKind::kOdbc, "FreeTDS"};
  DeadPort dead;
  const std::string server = "127.0.0.1," + std::to_string(dead.port());
  const std::string strings[] = {
      // The hosted string: a SQL login.
      std::string("Provider=SQLOLEDB.1;Password=") + kPassword +
          ";Persist Security Info=True;User ID=" + kUser +
          ";Initial Catalog=network2;Data Source=" + server,
      // The web string: no provider named.
      "Data Source=" + server + ";Initial Catalog=Agency;User ID=" + kUser +
          ";Password=" + kPassword + ";",
      // Integrated security.
      "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
      "Initial Catalog=Agency;Data Source=" +
          server,
  };
  for (const std::string& text : strings) {
    std::string error = OpenError(text);
    EXPECT_EQ(error.rfind("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or "
                          "access denied.\nCannot connect to SQL Server \"" +
                              server + "\".\n",
                          0),
              0u)
        << error;
    EXPECT_NE(error.find("Unable to connect"), std::string::npos) << error;
    EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
    EXPECT_EQ(error.find(kUser), std::string::npos) << error;
    EXPECT_EQ(error.find("[FreeTDS]"), std::string::npos) << "prefixes left in " << error;
  }
}

TEST_F(OdbcFixture, MissingDriverIsNamed) {
  settings_.sql_server = {BackendKind::kOdbc, "ODBC Driver 17 for SQL Server"};
  EXPECT_EQ(OpenError("Provider=SQLOLEDB.1;Password=" + std::string(kPassword) +
                      ";User ID=" + kUser + ";Initial Catalog=Agency;Data Source=127.0.0.1,1"),
            "The ODBC driver \"ODBC Driver 17 for SQL Server\", needed for SQL Server "
            "\"127.0.0.1,1\", is not installed.");
}

TEST_F(OdbcFixture, MappedServersStayWithTheEngineWhenOdbcServesTheRest) {
  settings_.sql_server = {BackendKind::kOdbc, "FreeTDS"};
  settings_.local_instances = {{"192.0.2.10", "HOSTED"}};
  engine::Instance hosted = engine::Instance::Create(dir_ / "HOSTED");
  hosted.CreateDatabase("network2");
  hosted.CreateLogin(kUser, kPassword);
  Connection c(settings_);
  c.Open("Provider=SQLOLEDB.1;Password=" + std::string(kPassword) + ";User ID=" + kUser +
         ";Initial Catalog=network2;Data Source=192.0.2.10");
  c.Execute("create table T (a int)");
  EXPECT_EQ(c.TableList(), std::vector<std::string>{"T"});
}

// On a machine without an Access ODBC driver, Access files of the engine's own open as before and
// a real Access file is refused with a message naming what is missing.
TEST_F(OdbcFixture, AccessKindWithoutAnAccessDriver) {
  const fs::path engine_file = dir_ / "Touch.mdb";
  {
    engine::Session file(engine_file, "", engine::Dialect::kAccess, true);
    file.SetDatabasePassword(kPassword);
  }
  const fs::path jet_file = dir_ / "Real.mdb";
  {
    std::ofstream out(jet_file, std::ios::binary);
    out.write("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    out << std::string(4076, '\0');
  }
  auto access = [](const fs::path& file) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string() +
           ";Persist Security Info=False; Jet OLEDB:Database Password=" + kPassword;
  };
  // The engine chosen (the default).
  EXPECT_EQ(OpenError(access(engine_file)), "");
  EXPECT_EQ(OpenError(access(jet_file)),
            "The Access file \"" + jet_file.string() +
                "\" needs an ODBC driver for Access, and the settings choose none "
                "(access.backend = odbc, access.odbc_driver).");
  // ODBC chosen, with a driver that is not installed.
  settings_.access = {BackendKind::kOdbc, "Microsoft Access Driver (*.mdb, *.accdb)"};
  EXPECT_EQ(OpenError(access(engine_file)), "");
  EXPECT_EQ(OpenError(access(jet_file)),
            "The ODBC driver \"Microsoft Access Driver (*.mdb, *.accdb)\", needed for the Access "
            "file \"" +
                jet_file.string() + "\", is not installed.");
  // The engine's file still checks its password.
  std::string wrong =
      OpenError("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + engine_file.string() +
                ";Jet OLEDB:Database Password=nope");
  EXPECT_EQ(wrong, "Not a valid password.");
}

class SqliteOdbcTest : public OdbcFixture {
 protected:
  void SetUp() override {
    OdbcFixture::SetUp();
    backend_ = std::make_unique<OdbcBackend>(
        OdbcTarget{"Driver={SQLite3};Database=" + (dir_ / "t.db").string() + ";",
                   "SQLite3",
                   "the test database",
                   {}},
        5);
  }
  void TearDown() override {
    backend_.reset();
    OdbcFixture::TearDown();
  }
  std::unique_ptr<OdbcBackend> backend_;
};

TEST_F(SqliteOdbcTest, LongTextRoundTripsWhole) {
  backend_->Execute("create table T (ID int, TXT ntext)");
  // Longer than one piece of reading and than the server's nvarchar limit of 4000 characters.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "يک\r";
  text += "پايان";
  backend_->Query("insert into T values (1, :t)", {{"t", text}});
  QueryResult r = backend_->Query("select TXT, length(TXT) from T", {});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0], Value(text));
}

}  // namespace
}  // namespace client
