// Backend: what stands behind a Connection — the embedded engine, or a database reached through
// ODBC. A backend is open from construction to destruction; Connection opens by building one and
// closes by dropping it.
//
// Every failure is thrown as ProviderError with the provider's text alone.
//
// Thread safety: one thread.
#pragma once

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

class Backend {
 public:
  virtual ~Backend() = default;

  // Runs one batch as written (a colon is text here), discarding any rows.
  virtual void Execute(std::string_view text) = 0;
  // Runs one batch with its ":name" markers (see parameters.h) bound, and returns its first
  // result set (empty when it has none). REQUIRES: `params` holds a value for every name `text`
  // uses, spelt as the text spells it.
  virtual QueryResult Query(std::string_view text, const std::vector<NamedValue>& params) = 0;
  // The tables and views of the connected database, no system tables.
  virtual std::vector<std::string> TableList() = 0;
  // The columns of a table or view by bare name; empty for an unknown table.
  virtual std::vector<std::string> ColumnList(std::string_view table) = 0;
  // Whether the database lives on this computer (the embedded engine), so that a path the
  // server writes to is a path of this computer too.
  virtual bool OnThisComputer() const { return false; }
};

}  // namespace client
