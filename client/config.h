// The data-access layer's settings as the settings file gives them (platform::Settings): the
// embedded engine's data root, the servers it serves, and which backend each provider uses.
// Shared by every program that opens connections.
#pragma once

#include <filesystem>
#include <optional>

#include "client/backend_factory.h"
#include "platform/settings.h"

namespace client {

// The environment variable holding the password of the settings' sqlserver.odbc_user.
inline constexpr const char* kSqlLoginPasswordVariable = "SQLCMDPASSWORD";

// `data_root` (a command-line choice) wins over the settings file's, which wins over the engine's
// default. The password of sqlserver.odbc_user is read from kSqlLoginPasswordVariable.
ClientSettings SettingsFrom(const platform::Settings& config,
                            const std::optional<std::filesystem::path>& data_root = std::nullopt);

}  // namespace client
