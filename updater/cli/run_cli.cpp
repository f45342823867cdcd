#include "updater/cli/run_cli.h"

#include "client/config.h"
#include "client/provider_error.h"
#include "platform/command_line.h"
#include "platform/executable.h"
#include "platform/settings.h"
#include "updater/catalogue/catalogue.h"
#include "updater/cli/arguments.h"
#include "updater/cli/server_hint.h"
#include "updater/cli/text_progress.h"
#include "updater/dry_run.h"
#include "updater/upgrade_run.h"

namespace updater::cli {

namespace {

// The command line's file dialog: the file named by --access-file, never a cancel.
class ArgumentFileDialog : public FileDialogPort {
 public:
  explicit ArgumentFileDialog(std::optional<std::string> file) : file_(std::move(file)) {}
  std::optional<std::string> PickFile(std::string_view) override { return file_; }

 private:
  std::optional<std::string> file_;
};

// --dry-run prints the statements; --check prints what differs and what every run sends.
int PrintPreview(MainState& state, FileDialogPort& dialog, bool check, std::ostream& out) {
  Preview preview;
  if (DryRun(state, dialog, catalogue::ListFor, preview) != RunOutcome::kCompleted) {
    return kAbandoned;
  }
  if (!check) {
    PrintStatements(out, preview.statements());
    return kDone;
  }
  CheckFindings f = Check(preview);
  PrintCheck(out, state.settings.product_key, f);
  return f.current() ? kDone : kRunFailed;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const std::filesystem::path& exe_dir,
           std::ostream& out, std::ostream& err, bool terminal) {
  if (args.empty()) {
    // The program opens its window when started without arguments; here they are needed.
    err << "schemaup: no arguments given\n" << kUsage;
    return kBadArguments;
  }
  if (platform::AsksForHelp(args)) {
    out << kUsage << "\n" << kHelp;
    return kDone;
  }
  auto parsed = ParseArguments(args);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    err << "schemaup: " << *why << "\n" << kUsage;
    return kBadArguments;
  }
  const CliOptions& o = std::get<CliOptions>(parsed);

  platform::Settings config;
  try {
    std::filesystem::path beside = exe_dir / platform::kSettingsFileName;
    if (o.config) {
      config = platform::Settings::Load(*o.config);
    } else if (std::filesystem::exists(beside)) {
      config = platform::Settings::Load(beside);
    }
  } catch (const platform::SettingsError& e) {
    err << "schemaup: " << e.what() << "\n";
    return kBadArguments;
  }
  client::ClientSettings client_settings = client::SettingsFrom(config, o.data_root);

  std::optional<StatementLog> log;
  try {
    if (o.statement_log) log.emplace(*o.statement_log);
  } catch (const std::exception& e) {
    err << "schemaup: " << e.what() << "\n";
    return kBadArguments;
  }

  TextProgress progress(out, terminal, o.quiet);
  NoProgress silent;  // a check or a dry run prints its list only
  const bool previewing = o.check || o.dry_run;
  MainState state(std::move(config), std::move(client_settings), exe_dir,
                  previewing ? static_cast<Progress&>(silent) : progress, log ? &*log : nullptr);
  state.selection = o.selection;
  state.backup_before_run = o.backup;
  state.backup_dir = o.backup_dir;
  ArgumentFileDialog dialog(o.access_file);
  try {
    if (previewing) return PrintPreview(state, dialog, o.check, out);
    RunOutcome outcome = RunUpgrade(state, dialog, catalogue::ListFor);
    return outcome == RunOutcome::kCompleted ? kDone : kAbandoned;
  } catch (const client::ProviderError& e) {
    progress.Finish();
    err << e.what() << "\n";
    // A connection that could not be opened: say where it went, as the defaults may have chosen
    // a server other than the one meant.
    if (!state.connection.IsOpen()) {
      if (std::string hint = ServerHint(state); !hint.empty()) err << hint << "\n";
    }
  } catch (const platform::IoError& e) {
    progress.Finish();
    err << e.what() << "\n";
  } catch (const std::exception& e) {  // a fault of the compiled-in catalogue
    progress.Finish();
    err << "schemaup: " << e.what() << "\n";
  }
  return previewing ? kNotRead : kRunFailed;
}

}  // namespace updater::cli
