#include "updater/dry_run.h"

#include <algorithm>

#include "client/connection_string.h"

namespace updater {

namespace {

// Clears the state's preview pointer however the run ends, and gives back the current table the
// run moved, so a real run after the dry run logs as it would have without it.
class PreviewScope {
 public:
  PreviewScope(MainState& state, Preview& preview)
      : state_(state), table_(state.settings.current_table) {
    state_.preview = &preview;
  }
  ~PreviewScope() {
    state_.preview = nullptr;
    state_.settings.current_table = table_;
  }
  PreviewScope(const PreviewScope&) = delete;
  PreviewScope& operator=(const PreviewScope&) = delete;

 private:
  MainState& state_;
  std::string table_;
};

}  // namespace

RunOutcome DryRun(MainState& state, FileDialogPort& dialog, const ListLookup& lookup,
                  Preview& preview) {
  PreviewScope scope(state, preview);
  return RunUpgrade(state, dialog, lookup);
}

CheckFindings Check(const Preview& preview) {
  CheckFindings f;
  std::vector<std::string> remade;  // tables dropped by an every-run statement
  const auto is_remade = [&](const std::string& table) {
    return std::any_of(remade.begin(), remade.end(),
                       [&](const std::string& t) { return client::EqualsNoCase(t, table); });
  };
  for (const PreviewStatement& s : preview.statements()) {
    if (s.need == Need::kRead) continue;
    if (s.need == Need::kEveryRun) {
      if (std::string dropped = DroppedTable(s.sql); !dropped.empty()) remade.push_back(dropped);
    }
    if (s.need == Need::kEveryRun || is_remade(s.table)) {
      f.every_run.push_back(s);
    } else {
      f.differences.push_back(s);
    }
  }
  return f;
}

void PrintStatements(std::ostream& out, const std::vector<PreviewStatement>& statements) {
  for (const PreviewStatement& s : statements) {
    if (s.step) {
      out << "step " << *s.step << " " << s.table << ": ";
    } else {
      out << "before step 1 " << s.table << ": ";
    }
    std::string sql = s.sql;
    for (char& ch : sql) {
      if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
    }
    while (!sql.empty() && sql.back() == ' ') sql.pop_back();
    out << sql;
    if (std::string_view note = NeedNote(s.need); !note.empty()) out << "   [" << note << "]";
    out << "\n";
  }
}

void PrintCheck(std::ostream& out, std::string_view product, const CheckFindings& findings) {
  if (findings.current()) {
    out << product << ": the database is current\n";
  } else {
    out << product << ": the database differs from the current version:\n";
    PrintStatements(out, findings.differences);
  }
  if (!findings.every_run.empty()) {
    out << "Sent on every run, whatever the database holds:\n";
    PrintStatements(out, findings.every_run);
  }
}

}  // namespace updater
