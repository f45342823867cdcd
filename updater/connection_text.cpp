#include "updater/connection_text.h"

#include "client/connection_string.h"
#include "updater/main_state.h"

namespace updater {

namespace {

constexpr int kNetworkItem = 1;
constexpr int kAgencyItem = 0;

using client::QuotedValue;

std::string AccessText(const std::string& file, const platform::Settings& config) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedValue(file) +
         ";Persist Security Info=False; Jet OLEDB:Database Password=" +
         QuotedValue(config.access_password.reveal());
}

std::string GeneralText(const ConnectionSettings& s) {
  return "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
         "Initial Catalog=" +
         s.product_key + ";" + s.data_source_part;
}

std::string HostedText(const platform::SqlLogin& l) {
  return "Provider=SQLOLEDB.1;Password=" + QuotedValue(l.password.reveal()) +
         ";Persist Security Info=True;User ID=" + QuotedValue(l.user) +
         ";Initial Catalog=" + QuotedValue(l.catalog) + ";Data Source=" + QuotedValue(l.server);
}

std::string WebText(const platform::SqlLogin& l) {
  return "Data Source=" + QuotedValue(l.server) + ";Initial Catalog=" + QuotedValue(l.catalog) +
         ";User ID=" + QuotedValue(l.user) + ";Password=" + QuotedValue(l.password.reveal()) + ";";
}

}  // namespace

void BuildConnectionText(const Selection& selection, const platform::Settings& config,
                         FileDialogPort& dialog, ConnectionSettings& settings) {
  switch (selection.kind) {
    case DatabaseKind::kAccess: {
      std::optional<std::string> file = dialog.PickFile(kAccessFileFilter);
      if (!file) {
        settings.cancel_flag = true;
        return;
      }
      settings.access_file_path = *file;
      settings.connection_text = platform::Secret(AccessText(*file, config));
      return;
    }
    case DatabaseKind::kSqlServer: {
      std::string text = GeneralText(settings);
      if (selection.product_item == kNetworkItem) {
        text = selection.local ? "Provider=SQLOLEDB.1;Integrated Security=SSPI;"
                                 "Persist Security Info=False;Initial Catalog=network2"
                               : HostedText(config.hosted);
      }
      if (selection.product_item == kAgencyItem && selection.web) text = WebText(config.web);
      settings.connection_text = platform::Secret(std::move(text));
      return;
    }
    case DatabaseKind::kOracle:
      settings.cancel_flag = true;
      return;
  }
}

bool OpenConnection(MainState& state, FileDialogPort& dialog, bool for_run) {
  state.settings.cancel_flag = false;
  ReadSelection(state.selection, state.exe_dir, state.settings);
  BuildConnectionText(state.selection, state.config, dialog, state.settings);
  if (state.settings.cancel_flag) return false;
  state.connection.Close();
  std::string text = state.settings.connection_text.reveal();
  if (for_run && state.selection.kind == DatabaseKind::kAccess) text += ";Mode=Share Exclusive";
  state.connection.Open(std::move(text));
  return true;
}

}  // namespace updater
