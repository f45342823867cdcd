#include "updater/primitives.h"

#include "client/connection_string.h"
#include "client/provider_error.h"

namespace updater {

namespace {

bool SqlServerChosen(const MainState& state) {
  return state.selection.kind == DatabaseKind::kSqlServer;
}

// Sends through `send`, writing the statement to the log before it is sent and its outcome after.
template <typename Send>
auto Logged(MainState& state, std::string_view text, Send&& send) -> decltype(send()) {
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

void RunStatement(MainState& state, const std::string& text) {
  Logged(state, text, [&] {
    state.connection.Execute(text);
    return 0;
  });
}

client::QueryResult RunQueryStatement(MainState& state, std::string_view text,
                                      const std::optional<std::string>& p1) {
  std::string line(text);
  if (line.size() < 2 || line.compare(line.size() - 2, 2, "\r\n") != 0) line += "\r\n";
  std::vector<client::NamedValue> params;
  if (p1) params.push_back({"p1", *p1});
  return Logged(state, line, [&] { return state.connection.ExecuteQuery(line, params); });
}

int CountTables(MainState& state) {
  return static_cast<int>(state.connection.TableList().size());
}

int CountColumns(MainState& state, std::string_view table) {
  return static_cast<int>(state.connection.ColumnList(table).size());
}

void EnsureTable(MainState& state, std::string_view table, std::string_view key_column,
                 std::string_view key_type) {
  state.TableLabel(table);
  if (NameInList(table, state.connection.TableList())) return;
  std::string text = "create table dbo." + std::string(table);
  if (SqlServerChosen(state)) {
    text += "( " + std::string(key_column) + "  " + std::string(key_type) + ")";
  }
  RunStatement(state, text);
}

void EnsureColumn(MainState& state, std::string_view table, std::string_view column,
                  std::string_view type) {
  state.FieldLabel(column);
  std::vector<std::string> columns = state.connection.ColumnList(table);
  std::string probe = ProbeName(column);
  std::string sent_type = AddColumnType(type, SqlServerChosen(state));
  if (!NameInList(probe, columns)) {
    RunStatement(state, "ALTER TABLE " + std::string(table) + " ADD " + std::string(column) + " " +
                            sent_type);
  }
  state.Advance(GaugeId::kColumns);
}

void AlterColumnIfPresent(MainState& state, std::string_view table, std::string_view column,
                          std::string_view type) {
  std::vector<std::string> columns = state.connection.ColumnList(table);
  if (NameInList(ProbeName(column), columns)) {
    RunStatement(state, "ALTER TABLE " + std::string(table) + " ALTER COLUMN " +
                            std::string(column) + " " + std::string(type));
  }
  state.Advance(GaugeId::kColumns);
}

void DropColumnIfPresent(MainState& state, std::string_view table, std::string_view column) {
  std::vector<std::string> columns = state.connection.ColumnList(table);
  if (NameInList(ProbeName(column), columns)) {
    // The older text "ALTER TABLE t drop  c" (no COLUMN word) is read by SQL Server as dropping a
    // constraint named c and fails on every column; DROP COLUMN is what the step means.
    RunStatement(state,
                 "ALTER TABLE " + std::string(table) + " DROP COLUMN " + std::string(column));
  }
  state.Advance(GaugeId::kColumns);
}

void DropTableIfPresent(MainState& state, std::string_view table) {
  state.TableLabel(table);
  if (NameInList(table, state.connection.TableList())) {
    RunStatement(state, "drop table " + std::string(table));
  }
}

}  // namespace updater
