#include "updater/cli/arguments.h"

#include "client/connection_string.h"

namespace updater::cli {

namespace {

std::optional<int> ProductItem(const std::string& v) {
  for (size_t i = 0; i < kProductKeys.size(); ++i) {
    if (client::EqualsNoCase(v, kProductKeys[i])) return static_cast<int>(i);
  }
  if (v.size() == 1 && v[0] >= '0' && v[0] <= '6') return v[0] - '0';
  return std::nullopt;
}

}  // namespace

std::variant<CliOptions, std::string> ParseArguments(const std::vector<std::string>& args) {
  CliOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--web") {
      o.selection.web = true;
    } else if (a == "--local") {
      o.selection.local = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--check") {
      o.check = true;
    } else if (a == "--dry-run") {
      o.dry_run = true;
    } else if (a == "--no-backup") {
      o.backup = false;
    } else if (a == "--product" || a == "--kind" || a == "--sql-version" || a == "--access-file" ||
               a == "--config" || a == "--data-root" || a == "--statement-log" ||
               a == "--backup-dir") {
      std::optional<std::string> v = value();
      if (!v) return a + " needs a value";
      if (a == "--product") {
        std::optional<int> item = ProductItem(*v);
        if (!item) return "unknown product '" + *v + "'";
        o.selection.product_item = *item;
      } else if (a == "--kind") {
        if (*v == "sqlserver") {
          o.selection.kind = DatabaseKind::kSqlServer;
        } else if (*v == "access") {
          o.selection.kind = DatabaseKind::kAccess;
        } else if (*v == "oracle") {
          o.selection.kind = DatabaseKind::kOracle;
        } else {
          return "unknown database kind '" + *v + "'";
        }
      } else if (a == "--sql-version") {
        const char* versions[] = {"2000", "2005", "2008", "2012"};
        bool found = false;
        for (int k = 0; k < 4; ++k) {
          if (*v == versions[k]) {
            o.selection.sql_version_item = k;
            found = true;
          }
        }
        if (!found) return "unknown SQL Server version '" + *v + "'";
      } else if (a == "--access-file") {
        o.access_file = *v;
      } else if (a == "--config") {
        o.config = *v;
      } else if (a == "--data-root") {
        o.data_root = *v;
      } else if (a == "--backup-dir") {
        o.backup_dir = *v;
      } else {
        o.statement_log = *v;
      }
    } else {
      return "unknown option '" + a + "'";
    }
  }
  if (o.selection.kind == DatabaseKind::kAccess && !o.access_file) {
    return "--kind access needs --access-file";
  }
  if (o.check && o.dry_run) return "--check and --dry-run exclude each other";
  if ((o.check || o.dry_run) && o.statement_log) {
    return "--statement-log records statements sent; --check and --dry-run send none";
  }
  return o;
}

}  // namespace updater::cli
