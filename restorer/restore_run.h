// The restore: one RESTORE DATABASE statement sent to the master catalog of the chosen server,
// through the tool's own connection.
//
// The connection string of an attempt depends on the server kind. "Access" and "Oracle 11g" set
// none, so the connection keeps the string it had: the designed one (the master catalog of the
// configured instance) or that of an earlier attempt since the tool started.
//
// Errors are not caught here: a connection that cannot be opened or a restore the server refuses
// throws client::ProviderError, an unreadable ServerName.txt (or one whose line holds ';' or a
// quote) platform::IoError.
//
// Thread safety: one thread.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/connection.h"
#include "platform/secret.h"
#include "platform/settings.h"

namespace restorer {

// The server kind, by item of RadioGroup1.
enum class ServerKind { kAccess, kSql2000, kSql2008, kOracle11g };

inline constexpr std::array<std::string_view, 4> kServerKindCaptions = {"Access", "SQL 2000",
                                                                        "SQL 2008", "Oracle 11g"};
// The item selected when the tool starts ("SQL 2008").
inline constexpr int kStartServerKindItem = 2;

inline constexpr std::string_view kFileMissingMessage = "فايل پشتيبان موجود نيست";
inline constexpr std::string_view kRestoredMessage = "فايل پشتيبان با موفقيت بازيابي شد";

// The settings file beside the tool (same keys as the updater's).
inline constexpr const char* kSettingsFileName = "restorer.conf";

// The file beside the tool whose first line names the SQL Server instance (as for the updater).
inline constexpr const char* kServerNameFile = "ServerName.txt";

// What the window says when the restore button is pressed.
struct RestoreRequest {
  ServerKind kind = ServerKind::kSql2008;
  std::string database_name;  // DatabaseName
  std::string backup_path;    // BackupPath
  bool replace = false;       // CheckBox1
};

enum class RestoreOutcome {
  kRestored,     // the server restored the database
  kFileMissing,  // no file at the backup path: nothing was sent
};

// The connection string for `kind`: "SQL 2000" the default instance of this machine, "SQL 2008"
// the instance named by `server_name_line` (the first line of ServerName.txt, empty when absent),
// or else this computer's name followed by "\SQLEXPRESS". Empty for the kinds that set none.
std::string RestoreConnectionText(ServerKind kind, std::string_view server_name_line,
                                  std::string_view computer_name);

// The designed connection string: the master catalog of `instance` with integrated security.
std::string DesignedConnectionText(std::string_view instance);

class Restorer {
 public:
  // `tool_dir` is where ServerName.txt is looked for.
  Restorer(const platform::Settings& config, client::ClientSettings client_settings,
           std::filesystem::path tool_dir);

  // Reads ServerName.txt, closes the connection, sets its string by the kind, opens it, and
  // restores unless the backup file is missing. Throws as the header says; after a throw the
  // tool stays usable for another attempt.
  RestoreOutcome Restore(const RestoreRequest& request);

  // The statement sent by the last restore that got as far, or empty text.
  const std::string& last_statement() const { return last_statement_; }
  client::Connection& connection() { return connection_; }
  const client::Connection& connection() const { return connection_; }
  // The connection string of the last attempt (the designed one before any); may hold passwords.
  const std::string& connection_text() const { return connection_text_.reveal(); }

 private:
  client::Connection connection_;     // ADOConnection1
  platform::Secret connection_text_;  // its current string
  std::filesystem::path tool_dir_;
  std::string last_statement_;
};

}  // namespace restorer
