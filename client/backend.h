// Backend: what stands behind a Connection — the embedded engine, or a database reached through
// ODBC. A backend is open from construction to destruction; Connection opens by building one and
// closes by dropping it.
//
// Every failure is thrown as ProviderError with the provider's text alone.
//
// Thread safety: one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/parameters.h"

namespace client {

// The rows of a query, values converted to the client's Value (money, decimal and dates as text).
struct QueryResult {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;
};

// One entry of a batch's messages, in the order the server sent it: an error or informational
// message (PRINT has number 0), or a row count.
struct BatchMessage {
  enum class Kind { kMessage, kRowCount };
  Kind kind = Kind::kMessage;
  int number = 0;
  int level = 0;
  int state = 0;
  int line = 0;
  std::string text;
  int64_t rows = 0;       // kRowCount only
  std::string procedure;  // the module the message arose in; empty for the batch itself
};

// A message as the server's tools show it: "Msg N, Level L, State S[, Procedure P], Line K" and
// its text on the next line; informational text without a number (PRINT) as it is; a row count
// as "(N rows affected)".
std::string DisplayText(const BatchMessage& m);

// Everything one batch produced: its result sets (each cut at a row limit), messages and row
// counts, and the provider's text of its first error (empty when none), the text Execute throws.
struct BatchOutput {
  struct ResultSet {
    QueryResult result;
    bool more_rows = false;  // rows past the limit were left out
  };
  std::vector<ResultSet> result_sets;
  std::vector<BatchMessage> messages;
  std::string error;
  int error_number = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs one batch as written (a colon is text here), discarding any rows.
  virtual void Execute(std::string_view text) = 0;
  // Runs one batch with its ":name" markers (see parameters.h) bound, and returns its first
  // result set (empty when it has none). REQUIRES: `params` holds a value for every name `text`
  // uses, spelt as the text spells it.
  virtual QueryResult Query(std::string_view text, const std::vector<NamedValue>& params) = 0;
  // Runs one batch as written, keeping every result set (up to `row_limit` rows each), message
  // and row count. Errors of the batch's statements are returned, not thrown. The default, for
  // backends that cannot tell them apart, runs Execute and returns no parts.
  virtual BatchOutput RunBatch(std::string_view text, size_t row_limit);
  // The tables and views of the connected database, no system tables.
  virtual std::vector<std::string> TableList() = 0;
  // The columns of a table or view by bare name; empty for an unknown table.
  virtual std::vector<std::string> ColumnList(std::string_view table) = 0;
  // Whether the database lives on this computer (the embedded engine), so that a path the
  // server writes to is a path of this computer too.
  virtual bool OnThisComputer() const { return false; }
};

}  // namespace client
