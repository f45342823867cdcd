#include "updater/primitives.h"

#include "client/connection_string.h"
#include "client/provider_error.h"

namespace updater {

namespace {

bool SqlServerChosen(const MainState& state) {
  return state.selection.kind == DatabaseKind::kSqlServer;
}

// Sends through `send`, writing the statement to the log before it is sent and its outcome after.
// In a dry run the statement is recorded instead and `send` is not called.
template <typename Send>
auto Logged(MainState& state, std::string_view text, Need need, Send&& send) -> decltype(send()) {
  if (state.preview) {
    state.preview->Record(
        {state.current_step, state.settings.current_table, std::string(text), need});
    return {};
  }
  StatementLog* log = state.log();
  if (log) {
    log->Sent({state.settings.product_key, state.current_step, state.settings.current_table, text});
  }
  try {
    auto result = send();
    if (log) log->Outcome(true);
    return result;
  } catch (const client::ProviderError& e) {
    if (log) log->Outcome(false, e.message());
    throw;
  }
}

}  // namespace

bool NameInList(std::string_view name, const std::vector<std::string>& list) {
  for (const auto& entry : list) {
    if (client::EqualsNoCase(name, entry)) return true;
  }
  return false;
}

std::string ProbeName(std::string_view column) {
  std::string probe(column);
  if (size_t open = probe.find('['); open != std::string::npos) probe.erase(open, 1);
  if (size_t close = probe.find(']'); close != std::string::npos) probe.erase(close, 1);
  return probe;
}

std::string AddColumnType(std::string_view type, bool sql_server) {
  std::string t(type);
  if (sql_server) {
    if (size_t at = t.find("PRIMARY"); at != std::string::npos) t.erase(at, 11);
  }
  return t;
}

void RunStatement(MainState& state, const std::string& text, Need need) {
  Logged(state, text, need, [&] {
    state.connection.Execute(text);
    return 0;
  });
}

client::QueryResult RunQueryStatement(MainState& state, std::string_view text,
                                      const std::optional<std::string>& p1, Need need) {
  std::string line(text);
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
  std::vector<client::NamedValue> params;
  if (p1) params.push_back({"p1", *p1});
  return Logged(state, line, need, [&] { return state.connection.ExecuteQuery(line, params); });
}

std::vector<std::string> TableList(MainState& state) {
  return state.preview ? state.preview->TableList(state.connection) : state.connection.TableList();
}

std::vector<std::string> ColumnList(MainState& state, std::string_view table) {
  return state.preview ? state.preview->ColumnList(state.connection, table)
                       : state.connection.ColumnList(table);
}

int CountTables(MainState& state) {
  return static_cast<int>(TableList(state).size());
}

int CountColumns(MainState& state, std::string_view table) {
  return static_cast<int>(ColumnList(state, table).size());
}

void EnsureTable(MainState& state, std::string_view table, std::string_view key_column,
                 std::string_view key_type) {
  state.TableLabel(table);
  if (NameInList(table, TableList(state))) return;
  std::string text = "create table dbo." + std::string(table);
  std::vector<std::string> columns;
  if (SqlServerChosen(state)) {
    text += "( " + std::string(key_column) + "  " + std::string(key_type) + ")";
    columns.push_back(ProbeName(key_column));
  }
  RunStatement(state, text);
  if (state.preview) state.preview->TableCreated(table, columns);
}

void EnsureColumn(MainState& state, std::string_view table, std::string_view column,
                  std::string_view type) {
  state.FieldLabel(column);
  std::vector<std::string> columns = ColumnList(state, table);
  std::string probe = ProbeName(column);
  std::string sent_type = AddColumnType(type, SqlServerChosen(state));
  if (!NameInList(probe, columns)) {
    RunStatement(state, "ALTER TABLE " + std::string(table) + " ADD " + std::string(column) + " " +
                            sent_type);
    if (state.preview) state.preview->ColumnAdded(table, probe);
  }
  state.Advance(GaugeId::kColumns);
}

void AlterColumnIfPresent(MainState& state, std::string_view table, std::string_view column,
                          std::string_view type) {
  std::vector<std::string> columns = ColumnList(state, table);
  if (NameInList(ProbeName(column), columns)) {
    // Sent whenever the column exists, whatever its type is now.
    RunStatement(state,
                 "ALTER TABLE " + std::string(table) + " ALTER COLUMN " + std::string(column) +
                     " " + std::string(type),
                 Need::kEveryRun);
  }
  state.Advance(GaugeId::kColumns);
}

void DropColumnIfPresent(MainState& state, std::string_view table, std::string_view column) {
  std::vector<std::string> columns = ColumnList(state, table);
  if (NameInList(ProbeName(column), columns)) {
    // The older text "ALTER TABLE t drop  c" (no COLUMN word) is read by SQL Server as dropping a
    // constraint named c and fails on every column; DROP COLUMN is what the step means.
    RunStatement(state,
                 "ALTER TABLE " + std::string(table) + " DROP COLUMN " + std::string(column));
    if (state.preview) state.preview->ColumnDropped(table, ProbeName(column));
  }
  state.Advance(GaugeId::kColumns);
}

void DropTableIfPresent(MainState& state, std::string_view table) {
  state.TableLabel(table);
  if (NameInList(table, TableList(state))) {
    // Only the list's table dropped before the first step comes here: dropped on every run.
    RunStatement(state, "drop table " + std::string(table), Need::kEveryRun);
    if (state.preview) state.preview->TableDropped(table);
  }
}

}  // namespace updater
