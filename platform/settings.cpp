#include "platform/settings.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

DataBackend ParseBackend(const std::string& value, const std::string& where,
                         const std::string& key) {
  if (value == "engine") return DataBackend::kEngine;
  if (value == "odbc") return DataBackend::kOdbc;
  throw SettingsError(where + ": '" + key + "' is engine or odbc");
}

int ParseSeconds(const std::string& value, const std::string& where, const std::string& key) {
  bool digits = !value.empty() && value.size() <= 4 &&
                value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw SettingsError(where + ": '" + key + "' is a number of seconds");
  return std::stoi(value);
}

// A count of at least 1 (up to 4 digits).
int ParseCount(const std::string& value, const std::string& where, const std::string& key) {
  bool digits = !value.empty() && value.size() <= 4 &&
                value.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(value) < 1) {
    throw SettingsError(where + ": '" + key + "' is a whole number from 1");
  }
  return std::stoi(value);
}

}  // namespace

Settings Settings::Load(const std::filesystem::path& path) {
  // A directory opens like a file and would read as an empty one.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw SettingsError("cannot read the settings file " + path.string() + ": it is a directory");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SettingsError("cannot read the settings file " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw SettingsError("cannot read the settings file " + path.string());
  return Parse(text.str(), path.string());
}

Settings Settings::Parse(const std::string& text, const std::string& origin) {
  Settings s;
  // Editors on Windows start a UTF-8 file with a byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream lines(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size())
                                                            : text);
  std::string raw;
  int number = 0;
  const std::string instance_prefix = "local_instance.";
  while (std::getline(lines, raw)) {
    ++number;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    std::string where = origin + ":" + std::to_string(number);
    if (eq == std::string::npos) throw SettingsError(where + ": expected key = value");
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    // A NUL would end the value early where it becomes a C string (a path, a connection string).
    if (value.find('\0') != std::string::npos) {
      throw SettingsError(where + ": '" + key + "' holds a NUL byte");
    }
    // These values go into connection strings, where ';' would end the value and start a pair.
    bool in_connection_string = key.rfind("access.", 0) == 0 || key.rfind("hosted.", 0) == 0 ||
                                key.rfind("web.", 0) == 0 || key == "restore.instance" ||
                                key == "sqlserver.odbc_user";
    if (in_connection_string && value.find(';') != std::string::npos) {
      throw SettingsError(where + ": '" + key + "' cannot hold ';'");
    }
    if (key == "access.password") {
      s.access_password = Secret(value);
    } else if (key == "hosted.server") {
      s.hosted.server = value;
    } else if (key == "hosted.catalog") {
      s.hosted.catalog = value;
    } else if (key == "hosted.user") {
      s.hosted.user = value;
    } else if (key == "hosted.password") {
      s.hosted.password = Secret(value);
    } else if (key == "web.server") {
      s.web.server = value;
    } else if (key == "web.catalog") {
      s.web.catalog = value;
    } else if (key == "web.user") {
      s.web.user = value;
    } else if (key == "web.password") {
      s.web.password = Secret(value);
    } else if (key == "bistro.initial_password") {
      s.bistro_initial_password = Secret(value);
    } else if (key == "restore.instance") {
      s.restore_instance = value;
    } else if (key == "sqlserver.backend") {
      s.sql_server.backend = ParseBackend(value, where, key);
    } else if (key == "sqlserver.odbc_driver") {
      s.sql_server.odbc_driver = value;
    } else if (key == "sqlserver.odbc_user") {
      s.sql_server_odbc_user = value;
    } else if (key == "access.backend") {
      s.access.backend = ParseBackend(value, where, key);
    } else if (key == "access.odbc_driver") {
      s.access.odbc_driver = value;
    } else if (key == "odbc.login_timeout") {
      s.odbc_login_timeout = ParseSeconds(value, where, key);
    } else if (key == "backup.keep") {
      s.backup_keep = ParseCount(value, where, key);
    } else if (key == "backup.server_folder") {
      s.backup_server_folder = value;
    } else if (key == "engine.data_root") {
      s.data_root = std::filesystem::path(value);
    } else if (key.rfind(instance_prefix, 0) == 0 && key.size() > instance_prefix.size() &&
               !value.empty()) {
      s.local_instances[key.substr(instance_prefix.size())] = value;
    } else {
      throw SettingsError(where + ": unknown setting '" + key + "'");
    }
  }
  return s;
}

}  // namespace platform
