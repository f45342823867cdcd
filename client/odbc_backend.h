// A database reached through ODBC (unixODBC on Linux, odbc32 on Windows): a real SQL Server
// through FreeTDS or another SQL Server driver, an Access file through an Access driver.
//
// Statements travel as UTF-16 text (the wide ODBC calls). Query parameters are bound in the
// order their markers appear (":p1" becomes "?"). The table list comes from SQLTables (tables and
// views only) and the column list from SQLColumns by bare name. Errors carry the text the server
// or driver gave, without the "[vendor][component]" prefixes that the driver manager and driver
// put before it, and the native error number of the first error.
//
// Thread safety: one thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/backend.h"
#include "client/odbc_connection_string.h"

namespace client {

class OdbcBackend : public Backend {
 public:
  // Connects to `target`, waiting at most `login_timeout_seconds` for the login (0: the driver's
  // default). Throws ProviderError beginning with `target.what` when the driver is not installed
  // or the connection fails; the message never carries the connection string or a secret.
  OdbcBackend(const OdbcTarget& target, int login_timeout_seconds);
  ~OdbcBackend() override;
  OdbcBackend(const OdbcBackend&) = delete;
  OdbcBackend& operator=(const OdbcBackend&) = delete;

  void Execute(std::string_view text) override;
  QueryResult Query(std::string_view text, const std::vector<NamedValue>& params) override;
  // Every result of the batch in order: result sets, row counts, and the driver's diagnostic
  // records as messages (number, state and line where the driver reports the server's; level
  // likewise, else 0 for an informational record and 16 for an error).
  BatchOutput RunBatch(std::string_view text, size_t row_limit) override;
  std::vector<std::string> TableList() override;
  std::vector<std::string> ColumnList(std::string_view table) override;

 private:
  struct Handles;  // the ODBC environment and connection, kept out of this header
  std::unique_ptr<Handles> handles_;
};

// `message` without the bracketed prefixes before it: "[unixODBC][FreeTDS][SQL Server]Invalid
// object name 'T'." gives "Invalid object name 'T'.".
std::string StripOdbcPrefixes(std::string_view message);

}  // namespace client
