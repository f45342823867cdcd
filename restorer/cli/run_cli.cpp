#include "restorer/cli/run_cli.h"

#include <optional>
#include <variant>

#include "client/config.h"
#include "client/connection_target.h"
#include "client/provider_error.h"
#include "platform/command_line.h"
#include "platform/executable.h"
#include "platform/settings.h"
#include "restorer/products.h"
#include "restorer/restore_run.h"

namespace restorer::cli {

namespace {

struct Options {
  std::string product{kProducts[kStartProductItem].text};
  ServerKind kind = ServerKind::kSql2008;
  std::optional<std::string> file;
  bool replace = false;
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> data_root;
};

// The options, or a sentence saying what is wrong.
std::variant<Options, std::string> Parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--replace") {
      o.replace = true;
      continue;
    }
    if (a != "--product" && a != "--kind" && a != "--file" && a != "--config" &&
        a != "--data-root") {
      return "unknown option '" + a + "'";
    }
    if (i + 1 >= args.size()) return a + " needs a value";
    const std::string& v = args[++i];
    if (a == "--product") {
      if (v.empty()) return "--product needs a name";
      o.product = v;
    } else if (a == "--kind") {
      const char* kinds[] = {"access", "sql2000", "sql2008", "oracle11g"};
      bool found = false;
      for (int k = 0; k < 4; ++k) {
        if (v == kinds[k]) {
          o.kind = static_cast<ServerKind>(k);
          found = true;
        }
      }
      if (!found) return "unknown server kind '" + v + "'";
    } else if (a == "--file") {
      o.file = v;
    } else if (a == "--config") {
      o.config = v;
    } else {
      o.data_root = v;
    }
  }
  if (!o.file) return "--file is needed";
  return o;
}

// Which server the failed attempt tried and how the kind chose it.
std::string ServerHint(const Restorer& restorer, ServerKind kind,
                       const std::filesystem::path& tool_dir) {
  std::string hint;
  try {
    hint = "restorer: tried " + client::DescribeTarget(restorer.connection_text());
  } catch (const client::ProviderError&) {
    return "restorer: tried the server of ServerName.txt beside restorer";
  }
  switch (kind) {
    case ServerKind::kSql2008:
      if (platform::ReadFirstLine(tool_dir / kServerNameFile).value_or("").empty()) {
        return hint +
               ", this computer's SQLEXPRESS instance, which the kind sql2008 (the default) uses "
               "when no ServerName.txt beside restorer names another; --kind sql2000 chooses this "
               "computer's default instance";
      }
      return hint +
             ", named in ServerName.txt beside restorer; --kind sql2000 chooses this computer's "
             "default instance";
    case ServerKind::kSql2000:
      return hint +
             "; --kind sql2008 chooses the instance named in ServerName.txt beside restorer, "
             "else this computer's SQLEXPRESS instance";
    case ServerKind::kAccess:
    case ServerKind::kOracle11g:
      break;
  }
  return hint + " (restore.instance of the settings file)";
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const std::filesystem::path& tool_dir,
           std::ostream& out, std::ostream& err) {
  if (platform::AsksForHelp(args)) {
    out << kUsage << "\n" << kHelp;
    return kRestored;
  }
  auto parsed = Parse(args);
  if (auto* why = std::get_if<std::string>(&parsed)) {
    err << "restorer: " << *why << "\n" << kUsage;
    return kBadArguments;
  }
  const Options& o = std::get<Options>(parsed);

  platform::Settings config;
  try {
    std::filesystem::path beside = tool_dir / kSettingsFileName;
    if (o.config) {
      config = platform::Settings::Load(*o.config);
    } else if (std::filesystem::exists(beside)) {
      config = platform::Settings::Load(beside);
    }
  } catch (const platform::SettingsError& e) {
    err << "restorer: " << e.what() << "\n";
    return kBadArguments;
  }
  client::ClientSettings client_settings = client::SettingsFrom(config, o.data_root);

  Restorer restorer(config, std::move(client_settings), tool_dir);
  try {
    RestoreRequest request;
    request.kind = o.kind;
    request.database_name = DeriveDatabaseName(o.product, tool_dir);
    request.backup_path = *o.file;
    request.replace = o.replace;
    if (restorer.Restore(request) == RestoreOutcome::kFileMissing) {
      out << kFileMissingMessage << "\n";
      return kNotRestored;
    }
    out << kRestoredMessage << "\n";
    return kRestored;
  } catch (const client::ProviderError& e) {
    err << e.what() << "\n";
    // A connection that could not be opened: say where it went, as the defaults may have chosen
    // a server other than the one meant.
    if (!restorer.connection().IsOpen()) err << ServerHint(restorer, o.kind, tool_dir) << "\n";
  } catch (const platform::IoError& e) {
    err << e.what() << "\n";
  }
  return kNotRestored;
}

}  // namespace restorer::cli
