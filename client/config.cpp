/*
 * Turns the parsed settings file into the ClientSettings that a Connection is built with. Most of
 * it is a direct copy; the decisions are which data root wins and whether the environment is
 * consulted for a password.
 */
#include "client/config.h"

#include <cstdlib>

#include "engine/server/server.h"

namespace client {

ClientSettings SettingsFrom(const platform::Settings& config,
                            const std::optional<std::filesystem::path>& data_root) {
  ClientSettings cs;
  cs.data_root = data_root          ? *data_root
                 : config.data_root ? *config.data_root
                                    : engine::DefaultDataRoot();
  cs.local_instances = config.local_instances;
  auto choice = [](const platform::BackendSetting& b) {
    return BackendChoice{
        b.backend == platform::DataBackend::kOdbc ? BackendKind::kOdbc : BackendKind::kEngine,
        b.odbc_driver};
  };
  cs.sql_server = choice(config.sql_server);
  cs.access = choice(config.access);
  cs.odbc_login_timeout_seconds = config.odbc_login_timeout;
  cs.odbc_sql_login.user = config.sql_server_odbc_user;
  // An unset variable leaves the password at its default and raises no error here. The null check
  // has to stay, because a std::string cannot be assigned from a null pointer.
  if (!cs.odbc_sql_login.user.empty()) {
    // The password never sits in the settings file; sqlcmd's variable holds it, as for sqlshell.
    if (const char* password = std::getenv(kSqlLoginPasswordVariable)) {
      cs.odbc_sql_login.password = password;
    }
  }
  return cs;
}

}  // namespace client
