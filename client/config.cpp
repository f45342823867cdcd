#include "client/config.h"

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
  return cs;
}

}  // namespace client
