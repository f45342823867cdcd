// Preview: what a dry run keeps instead of sending. The run's statements are recorded in order
// with their step and table, and the tables and columns they would create or drop are kept as an
// overlay on the database's real catalogue, so each later primitive decides as it would after the
// real statements. Nothing is written to the database; the only reads are the catalogue and the
// row counts that guard a statement meant for an empty table.
//
// Thread safety: one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/connection.h"

namespace updater {

// Why a recorded statement would be sent.
enum class Need {
  kChange,    // the catalogue (or a row count) shows it is needed
  kEveryRun,  // sent on every run whatever the database holds (server objects, own statements,
              // alters of a column that exists, the table dropped before the first step)
  kRead,      // a read that decides the next statement (a row count)
};

// The words a preview prints beside a statement of this need ("" for kChange).
std::string_view NeedNote(Need need);

struct PreviewStatement {
  std::optional<int> step;  // null outside a step (the drop before the first step)
  std::string table;
  std::string sql;  // exactly as the real run would send it
  Need need = Need::kChange;
};

class Preview {
 public:
  // The real table list with the run's creations added and its drops removed.
  std::vector<std::string> TableList(client::Connection& connection) const;
  // The real column list of `table` (none for a table the run made afresh) with the run's adds
  // and drops applied.
  std::vector<std::string> ColumnList(client::Connection& connection, std::string_view table) const;
  // Whether the run itself created `table` (so it holds no row yet).
  bool CreatedByRun(std::string_view table) const;

  void TableCreated(std::string_view table, const std::vector<std::string>& columns);
  void TableDropped(std::string_view table);
  void ColumnAdded(std::string_view table, std::string_view column);
  void ColumnDropped(std::string_view table, std::string_view column);

  // Lays over the catalogue what a step's own statement does to tables: "drop table T" (also
  // under "if object_id('T') is not null") drops T; "create table T (...)" creates T with its
  // columns unless T is present (the statement is guarded, or the real run would fail there).
  void ApplyOwnStatement(client::Connection& connection, std::string_view text);

  void Record(PreviewStatement statement) { statements_.push_back(std::move(statement)); }
  const std::vector<PreviewStatement>& statements() const { return statements_; }

 private:
  struct TableChange {
    std::string name;
    bool present = true;  // false: dropped by the run
    bool fresh = false;   // created by the run: its real columns no longer count
    std::vector<std::string> added, dropped;
  };
  const TableChange* Find(std::string_view table) const;
  TableChange& Change(std::string_view table);

  std::vector<TableChange> tables_;
  std::vector<PreviewStatement> statements_;
};

// The table a "drop table T" statement (also under a guard) drops, without "dbo." and brackets;
// empty for any other statement.
std::string DroppedTable(std::string_view text);

// The columns a "create table T (c1 type, c2 type, primary key (...))" text makes, in order:
// the first word of each top-level item, but for constraint items. Empty when the text has no
// column list.
std::vector<std::string> CreatedColumns(std::string_view create_text);

}  // namespace updater
