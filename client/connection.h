// Connection: one database connection opened from a connection string, with the operations the
// programs use — execute a statement, run a query with named parameters, read the table list and
// a table's column list — and reconnect (close, then open with the same string).
//
// The connection string may hold passwords: it is kept only to reopen, and no accessor, message
// or log reveals it. Every failure is a ProviderError with the provider's text alone.
//
// Thread safety: one thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/backend.h"
#include "client/backend_factory.h"
#include "client/parameters.h"

namespace client {

// A script cut at its GO lines: each batch's text and the 1-based script line it starts on.
struct ScriptBatch {
  std::string text;
  int first_line = 1;
};
std::vector<ScriptBatch> SplitBatches(std::string_view script);

class Connection {
 public:
  explicit Connection(ClientSettings settings = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens with `connection_string`, closing first when open. On failure it stays closed.
  void Open(std::string connection_string);
  // Closes; nothing happens when already closed.
  void Close();
  bool IsOpen() const { return backend_ != nullptr; }
  // Closes and opens again with the string of the last Open. REQUIRES: Open was called before.
  void Reconnect();
  // How many times the connection was opened successfully since it was made.
  int open_count() const { return open_count_; }
  // The settings it was made with (for a second connection alike).
  const ClientSettings& settings() const { return settings_; }

  // Runs `sql`, expecting no rows (any are discarded). An empty text is refused before anything
  // reaches the server.
  void Execute(std::string_view sql);
  // Runs `sql` with its ":name" markers bound to `params` (names compared without letter case)
  // and returns the first result set. A marker without a value is refused.
  QueryResult ExecuteQuery(std::string_view sql, const std::vector<NamedValue>& params = {});
  // Runs `sql` as one batch and returns all it produced (see BatchOutput); errors of its statements
  // are in the output, failures of the connection are thrown. An empty text is refused.
  BatchOutput RunBatch(std::string_view sql, size_t row_limit);
  // The tables and views of the database, no system tables; read afresh on every call.
  std::vector<std::string> TableList();
  // The columns of `table` by bare name, empty for an unknown table; read afresh on every call.
  std::vector<std::string> ColumnList(std::string_view table);
  // Whether the open database is served on this computer (false when closed).
  bool OnThisComputer() const { return backend_ && backend_->OnThisComputer(); }

 private:
  Backend& Live() const;

  ClientSettings settings_;
  std::string connection_string_;
  std::unique_ptr<Backend> backend_;
  int open_count_ = 0;
};

}  // namespace client
