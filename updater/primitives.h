// The schema primitives every update step is made of. Each reads the database's own catalogue
// afresh (the table list or a table's column list) and sends its statement only when needed, so
// a run can be repeated on a database of any older version.
//
// Every statement goes through RunStatement (or RunQueryStatement for the query path) and is
// written to the statement log. Nothing here catches an error: a ProviderError ends the caller.
//
// Thread safety: one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/main_state.h"
#include "updater/preview.h"

namespace updater {

// Whether `name` equals an entry of `list`, ASCII letters A-Z compared without case and every
// other character (Persian letters included) exactly.
bool NameInList(std::string_view name, const std::vector<std::string>& list);

// The name a column is looked up by: the first "[" removed, then the first "]".
std::string ProbeName(std::string_view column);

// `type` as EnsureColumn sends it: on SQL Server, the 11 characters from the first "PRIMARY"
// (case-sensitive) removed; otherwise unchanged.
std::string AddColumnType(std::string_view type, bool sql_server);

// Sends `text` through the command object, expecting no rows. In a dry run (`state.preview`)
// the statement is recorded with `need` instead.
void RunStatement(MainState& state, const std::string& text, Need need = Need::kChange);

// Sends `text` through the query component: the text as one line ended by CR LF (unless it
// already ends so), with :p1 bound to `p1` when given. Returns the rows. In a dry run the
// statement is recorded with `need` and no row is returned.
client::QueryResult RunQueryStatement(MainState& state, std::string_view text,
                                      const std::optional<std::string>& p1 = std::nullopt,
                                      Need need = Need::kChange);

// The table list and a table's column list as the primitives see them: the database's own, or
// in a dry run the database's with the run's earlier statements applied.
std::vector<std::string> TableList(MainState& state);
std::vector<std::string> ColumnList(MainState& state, std::string_view table);

int CountTables(MainState& state);
int CountColumns(MainState& state, std::string_view table);

// Creates `table` when the table list lacks it: "create table dbo.T( K  type)" on SQL Server,
// "create table dbo.T" otherwise. Shows the table on LNameTable first.
void EnsureTable(MainState& state, std::string_view table, std::string_view key_column,
                 std::string_view key_type);
// Adds `column` when the table lacks its probe name; shows it on LNameField first, advances
// Gauge2 by one after.
void EnsureColumn(MainState& state, std::string_view table, std::string_view column,
                  std::string_view type);
// Alters `column` to `type` when the table has it; advances Gauge2 by one.
void AlterColumnIfPresent(MainState& state, std::string_view table, std::string_view column,
                          std::string_view type);
// Drops `column` when the table has it; advances Gauge2 by one.
void DropColumnIfPresent(MainState& state, std::string_view table, std::string_view column);
// Drops `table` when the table list has it; shows it on LNameTable first.
void DropTableIfPresent(MainState& state, std::string_view table);

}  // namespace updater
