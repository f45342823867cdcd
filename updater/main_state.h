// MainState: what the main window holds besides its widgets — the user's choices, the settings of
// the attempt, the configuration, the one connection, the two gauges — with the progress port and
// the statement log it reports to. The primitives, the steps and the run all work on it.
//
// Thread safety: one thread (the window's).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/connection.h"
#include "platform/settings.h"
#include "updater/gauge.h"
#include "updater/progress.h"
#include "updater/selection.h"
#include "updater/statement_log.h"

namespace updater {

class Preview;

class MainState {
 public:
  // `exe_dir` is where ServerName.txt is looked for; `progress` and `log` (may be null) must
  // outlive the state.
  MainState(platform::Settings configuration, client::ClientSettings client_settings,
            std::filesystem::path executable_dir, Progress& progress, StatementLog* log = nullptr)
      : config(std::move(configuration)),
        exe_dir(std::move(executable_dir)),
        connection(std::move(client_settings)),
        progress_(&progress),
        log_(log) {}

  Selection selection;
  ConnectionSettings settings;
  platform::Settings config;
  std::filesystem::path exe_dir;
  client::Connection connection;    // ADOConnection1
  std::optional<int> current_step;  // the catalogue step being carried out, for the log
  Preview* preview = nullptr;       // a dry run: statements are recorded there, never sent
  bool backup_before_run = true;    // CheckBackup; --no-backup turns it off
  std::optional<std::filesystem::path> backup_dir;  // --backup-dir: instead of the default folder
  std::optional<std::string> backup_file;           // the backup this run took

  const Gauge& gauge(GaugeId id) const { return id == GaugeId::kSteps ? gauge1_ : gauge2_; }
  // Each tells the port when the gauge changed.
  void SetMaximum(GaugeId id, int maximum);
  void SetProgress(GaugeId id, int progress);
  void Advance(GaugeId id, int by = 1);
  void TableLabel(std::string_view table) { progress_->TableLabel(table); }
  void FieldLabel(std::string_view column) { progress_->FieldLabel(column); }
  Progress& progress() { return *progress_; }
  StatementLog* log() { return log_; }

 private:
  Gauge& mutable_gauge(GaugeId id) { return id == GaugeId::kSteps ? gauge1_ : gauge2_; }

  Gauge gauge1_, gauge2_;
  Progress* progress_;
  StatementLog* log_;
};

}  // namespace updater
