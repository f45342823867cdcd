#include "platform/settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace platform {
namespace {

TEST(SettingsTest, AbsentKeysKeepTheirDocumentedDefaults) {
  Settings s = Settings::Parse("# nothing set\n\n", "t");
  EXPECT_TRUE(s.access_password.empty());
  EXPECT_EQ(s.hosted.server, "192.0.2.10");
  EXPECT_EQ(s.hosted.user, s.hosted.catalog);
  EXPECT_EQ(s.web.catalog, "Agency");
  EXPECT_EQ(s.bistro_initial_password.reveal(), "1");
  EXPECT_EQ(s.data_root, std::nullopt);
  EXPECT_TRUE(s.local_instances.empty());
  EXPECT_EQ(s.sql_server.backend, DataBackend::kEngine);
  EXPECT_EQ(s.sql_server.odbc_driver, "FreeTDS");
  EXPECT_EQ(s.access.backend, DataBackend::kEngine);
  EXPECT_EQ(s.access.odbc_driver, "Microsoft Access Driver (*.mdb, *.accdb)");
  EXPECT_EQ(s.odbc_login_timeout, 15);
  EXPECT_EQ(s.restore_instance, "(local)");
}

TEST(SettingsTest, EveryKeyIsRead) {
  Settings s = Settings::Parse(
      "access.password = 0123456789\r\n"
      "hosted.server=203.0.113.4\n hosted.catalog = net\nhosted.user = net\n"
      "hosted.password = h=x y\n"
      "web.server = 203.0.113.5\nweb.catalog = AgencyWeb\nweb.user = w\nweb.password = pw9\n"
      "bistro.initial_password = 7\nengine.data_root = /srv/engine\n"
      "local_instance.203.0.113.4 = HOSTED\nlocal_instance.WEBSRV\\SQL = WEB\n"
      "restore.instance = BACKUPS\\SQLEXPRESS\n",
      "t");
  EXPECT_EQ(s.access_password.reveal(), "0123456789");
  EXPECT_EQ(s.hosted.server, "203.0.113.4");
  EXPECT_EQ(s.hosted.catalog, "net");
  EXPECT_EQ(s.hosted.password.reveal(), "h=x y");
  EXPECT_EQ(s.web.server, "203.0.113.5");
  EXPECT_EQ(s.web.catalog, "AgencyWeb");
  EXPECT_EQ(s.web.user, "w");
  EXPECT_EQ(s.web.password.reveal(), "pw9");
  EXPECT_EQ(s.bistro_initial_password.reveal(), "7");
  EXPECT_EQ(s.data_root, std::filesystem::path("/srv/engine"));
  EXPECT_EQ(s.local_instances, (std::map<std::string, std::string>{{"203.0.113.4", "HOSTED"},
                                                                   {"WEBSRV\\SQL", "WEB"}}));
  EXPECT_EQ(s.restore_instance, "BACKUPS\\SQLEXPRESS");
}

TEST(SettingsTest, BackendChoicesAreRead) {
  Settings s = Settings::Parse(
      "sqlserver.backend = odbc\nsqlserver.odbc_driver = ODBC Driver 18 for SQL Server\n"
      "access.backend = odbc\naccess.odbc_driver = /opt/access/libaccessodbc.so\n"
      "odbc.login_timeout = 3\nsqlserver.odbc_user = updater\n",
      "t");
  EXPECT_EQ(s.sql_server.backend, DataBackend::kOdbc);
  EXPECT_EQ(s.sql_server_odbc_user, "updater");
  EXPECT_EQ(Settings::Parse("", "t").sql_server_odbc_user, "");
  EXPECT_EQ(s.sql_server.odbc_driver, "ODBC Driver 18 for SQL Server");
  EXPECT_EQ(s.access.backend, DataBackend::kOdbc);
  EXPECT_EQ(s.access.odbc_driver, "/opt/access/libaccessodbc.so");
  EXPECT_EQ(s.odbc_login_timeout, 3);
  const std::pair<const char*, const char*> bad[] = {
      {"sqlserver.backend = ODBC\n", "conf:1: 'sqlserver.backend' is engine or odbc"},
      {"access.backend = jet\n", "conf:1: 'access.backend' is engine or odbc"},
      {"odbc.login_timeout = -1\n", "conf:1: 'odbc.login_timeout' is a number of seconds"},
      {"odbc.login_timeout = 99999\n", "conf:1: 'odbc.login_timeout' is a number of seconds"},
      {"access.odbc_driver = x;DBQ=y\n", "conf:1: 'access.odbc_driver' cannot hold ';'"},
      // The login's password comes from the environment, never from this file.
      {"sqlserver.odbc_password = x\n", "conf:1: unknown setting 'sqlserver.odbc_password'"},
  };
  for (const auto& [text, message] : bad) {
    try {
      Settings::Parse(text, "conf");
      ADD_FAILURE() << text;
    } catch (const SettingsError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(SettingsTest, BadLinesNameTheLineNeverTheValue) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;  // may hold NUL bytes
    const char* message;
  };
  const Case cases[] = {
      {"web.password = pw9\nweb.pasword = Secret42\n", "conf:2: unknown setting 'web.pasword'"},
      {"\nSecret42\n", "conf:2: expected key = value"},
      {"hosted.password = a;Data Source=evil\n", "conf:1: 'hosted.password' cannot hold ';'"},
      {"restore.instance = x;Initial Catalog=y\n", "conf:1: 'restore.instance' cannot hold ';'"},
      // A NUL would cut the path short (and a directory be made at the shortened path).
      {"# data\nengine.data_root = /tmp/ok\0/../../etc\n"sv,
       "conf:2: 'engine.data_root' holds a NUL byte"},
      {"web.password = a\0b\n"sv, "conf:1: 'web.password' holds a NUL byte"},
      // A byte-order mark is taken away only at the very start of the file.
      {"web.user = u\n\xEF\xBB\xBFweb.server = s\n",
       "conf:2: unknown setting '\xEF\xBB\xBFweb.server'"},
  };
  for (const Case& c : cases) {
    try {
      Settings::Parse(std::string(c.text), "conf");
      FAIL() << c.text;
    } catch (const SettingsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_THROW(Settings::Load("/nonexistent/schemaup.conf"), SettingsError);
}

// Files as they reach Load: a directory given as the file is an error naming it, not an empty
// file; a UTF-8 byte-order mark (as editors on Windows write it) before the first key is accepted.
TEST(SettingsTest, LoadRefusesADirectoryAndAcceptsAByteOrderMark) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("settings_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  try {
    Settings::Load(dir);
    ADD_FAILURE() << "a directory was read as a settings file";
  } catch (const SettingsError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot read the settings file " + dir.string() + ": it is a directory");
  }
  const std::filesystem::path file = dir / "bom.conf";
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFhosted.server = 203.0.113.4\r\n"
                                        << "web.server = 203.0.113.5\r\n";
  Settings s = Settings::Load(file);
  EXPECT_EQ(s.hosted.server, "203.0.113.4");
  EXPECT_EQ(s.web.server, "203.0.113.5");
  std::filesystem::remove_all(dir);
}

TEST(SecretTest, PrintsAsAsterisks) {
  std::ostringstream out;
  out << Secret("0123456789");
  EXPECT_EQ(out.str(), "******");
}

}  // namespace
}  // namespace platform
