// Settings: the configuration values of the updater, read from a key=value file (the keys and
// their defaults are in README.md). Passwords are Secrets.
//
// Thread safety: plain value type.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/secret.h"

namespace platform {

// A settings file that cannot be read or has a line that is not a known key=value pair. The
// message names the file and line, never a value.
class SettingsError : public std::runtime_error {
 public:
  explicit SettingsError(const std::string& message) : std::runtime_error(message) {}
};

struct SqlLogin {
  std::string server;
  std::string catalog;
  std::string user;
  Secret password;
};

// What serves a kind of database: the embedded engine, or ODBC through a driver.
enum class DataBackend { kEngine, kOdbc };

struct BackendSetting {
  DataBackend backend = DataBackend::kEngine;
  std::string odbc_driver;  // the driver's name in the ODBC driver list, or its library file
};

struct Settings {
  Secret access_password;
  SqlLogin hosted{"192.0.2.10", "network2", "network2", Secret()};
  SqlLogin web{"192.0.2.20", "Agency", "agency_web", Secret()};
  Secret bistro_initial_password{"1"};
  // The SQL Server instance the restore tool opens when its server kind names none.
  std::string restore_instance = "(local)";
  std::optional<std::filesystem::path> data_root;  // nullopt: the engine's default
  // Server name as a connection string writes it -> the local instance that serves it.
  std::map<std::string, std::string> local_instances;
  BackendSetting sql_server{DataBackend::kEngine, "FreeTDS"};
  // The SQL login that ODBC connections use in place of integrated security (Kerberos, which a
  // driver such as FreeTDS cannot use on every machine); empty: integrated security as given.
  // Its password is never in this file: the programs take it from the environment
  // (SQLCMDPASSWORD).
  std::string sql_server_odbc_user;
  BackendSetting access{DataBackend::kEngine, "Microsoft Access Driver (*.mdb, *.accdb)"};
  int odbc_login_timeout = 15;  // seconds
  // The backups taken before an upgrade: how many are kept per database, and the folder a
  // server elsewhere writes them to when it does not tell its own default backup folder.
  int backup_keep = 5;
  std::string backup_server_folder;

  // Reads `path`; a missing file is an error here (callers decide whether the file is optional).
  static Settings Load(const std::filesystem::path& path);
  // Reads the text of a settings file; `origin` names it in error messages.
  static Settings Parse(const std::string& text, const std::string& origin);
};

// The settings file beside the executable.
inline constexpr const char* kSettingsFileName = "schemaup.conf";

}  // namespace platform
