#include "updater/upgrade_run.h"

#include <algorithm>
#include <optional>

#include "client/provider_error.h"
#include "updater/backup.h"
#include "updater/primitives.h"
#include "updater/run_lock.h"

namespace updater {

namespace {

// The products the run has a branch for, in the order their keys are compared.
struct Branch {
  std::string_view key;
  bool reconnect_unless_web = false;  // the reconnect points apply only without "Web"
  bool fill_steps_gauge = false;      // Gauge1 progress 100 after the last step
};

constexpr Branch kBranches[] = {
    {"Touchpos"}, {"Network2"}, {"Bistro"}, {"Treasury"}, {"Agency", true, true}, {"Folio"},
};

// The row-count read that guards a statement meant for an empty table only. A dry run records the
// read and answers it itself: a table the run created holds no row; a table of the database is
// counted (a read, nothing written).
bool TableIsEmpty(MainState& state, const std::string& table) {
  const std::string count = "select count(*) as NumRec from " + table;
  client::QueryResult r = RunQueryStatement(state, count, std::nullopt, Need::kRead);
  if (state.preview) {
    if (state.preview->CreatedByRun(table)) return true;
    r = state.connection.ExecuteQuery(count);
  }
  if (r.rows.empty() || r.rows.front().empty()) return true;
  const auto* n = std::get_if<int64_t>(&r.rows.front().front());
  return n && *n == 0;
}

void SendOwnStatement(MainState& state, const catalogue::OwnStatement& st) {
  using catalogue::OwnStatement;
  const std::string& table = state.settings.current_table;
  if (st.guard == OwnStatement::Guard::kWhenTableEmpty && !TableIsEmpty(state, table)) return;
  if (st.guard == OwnStatement::Guard::kWhenTableMissing && NameInList(table, TableList(state))) {
    return;
  }
  // Unguarded statements of a step's own (server objects dropped and made again, indexes,
  // alters) go on every run; a guarded one is sent because its guard found it needed.
  const Need need = st.guard == OwnStatement::Guard::kAlways ? Need::kEveryRun : Need::kChange;
  std::optional<std::string> p1;
  if (st.p1 == OwnStatement::Binding::kInitialPassword) {
    p1 = state.config.bistro_initial_password.reveal();
  } else if (st.p1 == OwnStatement::Binding::kText) {
    p1 = st.p1_text;
  }
  if (st.path == OwnStatement::Path::kQuery || p1) {
    // A command with a bound value goes the query way: the text as it is, the value beside it.
    RunQueryStatement(state, st.text, p1, need);
  } else {
    RunStatement(state, st.text, need);
  }
  if (state.preview) state.preview->ApplyOwnStatement(state.connection, st.text);
}

}  // namespace

void CarryOutStep(MainState& state, const catalogue::Step& step) {
  using Kind = catalogue::Clause::Kind;
  state.current_step = step.number;
  state.settings.current_table = step.table;
  const std::string& table = state.settings.current_table;
  bool advanced = false;
  const auto advance = [&] {
    state.Advance(GaugeId::kColumns, step.extra_gauge2_advances);
    if (step.advances_gauge1) state.Advance(GaugeId::kSteps);
    advanced = true;
  };
  for (const catalogue::Clause& c : step.clauses) {
    switch (c.kind) {
      case Kind::kCreate:
        EnsureTable(state, table, c.column, c.type);
        break;
      case Kind::kCount:
        state.SetMaximum(GaugeId::kColumns, CountColumns(state, table));
        state.SetProgress(GaugeId::kColumns, 0);
        break;
      case Kind::kAdd:
        EnsureColumn(state, table, c.column, c.type);
        break;
      case Kind::kAlter:
        AlterColumnIfPresent(state, table, c.column, c.type);
        break;
      case Kind::kStatement:
        SendOwnStatement(state, c.statement);
        break;
      case Kind::kGauge2Reset:
        state.SetMaximum(GaugeId::kColumns, c.maximum);
        state.SetProgress(GaugeId::kColumns, 0);
        break;
      case Kind::kAdvance:
        advance();
        break;
    }
  }
  if (!advanced) advance();
  state.progress().StepEnded();
}

namespace {

// The product's steps in order with its reconnect points, after the opening and the backup.
void RunSteps(MainState& state, const ListLookup& lookup) {
  state.SetMaximum(GaugeId::kSteps, CountTables(state));
  state.SetProgress(GaugeId::kSteps, 0);

  const std::string& key = state.settings.product_key;
  const Branch* branch = nullptr;
  for (const Branch& b : kBranches) {
    if (b.key == key) {
      branch = &b;
      break;
    }
  }
  if (branch) {
    // The agency list arrives in its own piece of work; until then its branch runs no step.
    const catalogue::ProductList* list = lookup ? lookup(key) : nullptr;
    if (list) {
      if (!list->drop_table_first.empty()) DropTableIfPresent(state, list->drop_table_first);
      bool reconnects = !(branch->reconnect_unless_web && state.selection.web);
      for (const catalogue::Step& step : list->steps) {
        CarryOutStep(state, step);
        const auto& points = list->reconnect_after;
        if (reconnects && std::find(points.begin(), points.end(), step.number) != points.end()) {
          state.connection.Reconnect();
        }
      }
    }
    if (branch->fill_steps_gauge) state.SetProgress(GaugeId::kSteps, 100);
  }
}

}  // namespace

RunOutcome RunUpgrade(MainState& state, FileDialogPort& dialog, const ListLookup& lookup) {
  state.current_step.reset();
  if (!OpenConnection(state, dialog, /*for_run=*/true)) return RunOutcome::kAbandoned;
  // One updater at a time: an Access file is held exclusively by the connection itself; a SQL
  // Server database by an application lock, held until the run returns or throws.
  std::optional<RunLock> lock;
  if (state.selection.kind == DatabaseKind::kSqlServer) {
    lock.emplace(state, state.settings.computer_name);
  }
  // A dry run sends nothing, so it takes no backup either.
  if (!state.preview) BackUpBeforeRun(state);
  try {
    RunSteps(state, lookup);
  } catch (const client::ProviderError& e) {
    if (!state.backup_file) throw;
    throw client::ProviderError(e.message() + "\n" + RestoreHint(*state.backup_file), e.number());
  }
  state.current_step.reset();
  state.progress().RunCompleted(kCompletionMessage);
  return RunOutcome::kCompleted;
}

}  // namespace updater
