#include "restorer/restore_run.h"

#include "client/connection_string.h"
#include "platform/computer_name.h"
#include "platform/executable.h"
#include "restorer/restore_statement.h"

namespace restorer {

namespace {

constexpr std::string_view kMasterText =
    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
    "Initial Catalog=master;";

}  // namespace

std::string RestoreConnectionText(ServerKind kind, std::string_view server_name_line,
                                  std::string_view computer_name) {
  switch (kind) {
    case ServerKind::kSql2000:
      return std::string(kMasterText);
    case ServerKind::kSql2008: {
      std::string instance = server_name_line.empty() ? std::string(computer_name) + "\\SQLEXPRESS"
                                                      : std::string(server_name_line);
      return std::string(kMasterText) + "Data Source=" + client::QuotedValue(instance);
    }
    case ServerKind::kAccess:
    case ServerKind::kOracle11g:
      break;
  }
  return "";
}

std::string DesignedConnectionText(std::string_view instance) {
  return std::string(kMasterText) + "Data Source=" + client::QuotedValue(instance);
}

Restorer::Restorer(const platform::Settings& config, client::ClientSettings client_settings,
                   std::filesystem::path tool_dir)
    : connection_(std::move(client_settings)),
      connection_text_(DesignedConnectionText(config.restore_instance)),
      tool_dir_(std::move(tool_dir)) {}

RestoreOutcome Restorer::Restore(const RestoreRequest& request) {
  std::string server_line = platform::ReadServerName(tool_dir_ / kServerNameFile).value_or("");
  connection_.Close();
  std::string text = RestoreConnectionText(request.kind, server_line, platform::ComputerName());
  if (!text.empty()) connection_text_ = platform::Secret(std::move(text));
  connection_.Open(connection_text_.reveal());

  std::error_code ec;
  if (!std::filesystem::is_regular_file(request.backup_path, ec)) {
    return RestoreOutcome::kFileMissing;
  }
  last_statement_ =
      BuildRestoreStatement(request.database_name, request.backup_path, request.replace);
  connection_.Execute(last_statement_);
  return RestoreOutcome::kRestored;
}

}  // namespace restorer
