#include "updater/cli/server_hint.h"

#include "client/connection_target.h"
#include "client/provider_error.h"

namespace updater::cli {

namespace {

constexpr int kAgencyItem = 0;
constexpr int kNetworkItem = 1;

// How the server of a general SQL Server attempt was chosen, and how to choose another.
std::string HowChosen(const Selection& selection, const ConnectionSettings& settings) {
  if (selection.product_item == kNetworkItem) {
    return selection.local ? ""
                           : ", the hosted server of the settings file (hosted.server); --local "
                             "chooses this computer's default instance";
  }
  if (selection.product_item == kAgencyItem && selection.web) {
    return ", the web server of the settings file (web.server); without --web this computer's "
           "server is used";
  }
  if (settings.data_source_part.empty()) {
    return " (SQL 2000 and 2012 name no instance); --sql-version 2005 or 2008 chooses the instance "
           "named in ServerName.txt beside schemaup, else this computer's SQLEXPRESS instance";
  }
  if (settings.server_instance == DefaultServerInstance(settings.computer_name)) {
    return ", this computer's SQLEXPRESS instance, which SQL 2005 and 2008 (the default) use "
           "when no ServerName.txt beside schemaup names another; --sql-version 2000 chooses "
           "this computer's default instance";
  }
  return ", named in ServerName.txt beside schemaup; --sql-version 2000 chooses this computer's "
         "default instance";
}

}  // namespace

std::string ServerHint(const MainState& state) {
  if (state.selection.kind != DatabaseKind::kSqlServer || state.settings.cancel_flag) return "";
  std::string target;
  try {
    target = client::DescribeTarget(state.settings.connection_text.reveal());
  } catch (const client::ProviderError&) {
    return "";
  }
  return "schemaup: tried " + target + HowChosen(state.selection, state.settings);
}

}  // namespace updater::cli
