// The command line of schemaup: options into a Selection and the run's files.
//
// Thread safety: plain functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "updater/selection.h"

namespace updater::cli {

struct CliOptions {
  Selection selection;
  std::optional<std::string> access_file;
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> data_root;
  std::optional<std::filesystem::path> statement_log;
  bool quiet = false;
  bool check = false;    // --check: report what differs from the current version, change nothing
  bool dry_run = false;  // --dry-run: print every statement the run would send, send none
  bool backup = true;    // --no-backup turns it off
  std::optional<std::filesystem::path> backup_dir;  // --backup-dir
};

// The options, or a sentence saying what is wrong (an unknown option, a missing or bad value).
// REQUIRES: `args` excludes the program name and is not empty.
std::variant<CliOptions, std::string> ParseArguments(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: schemaup [--product KEY|INDEX] [--kind sqlserver|access|oracle]\n"
    "                [--sql-version 2000|2005|2008|2012] [--web] [--local]\n"
    "                [--access-file PATH] [--config FILE] [--data-root DIR]\n"
    "                [--statement-log FILE] [--quiet] [--check | --dry-run] [--no-backup]\n"
    "                [--backup-dir DIR]\n";

// What --help (or -?) prints after the usage lines.
inline constexpr const char* kHelp =
    "Brings a product's database up to the current version, step by step. Without arguments\n"
    "schemaup opens its window; with arguments it runs headless.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --product KEY|INDEX   Agency, Network2, Folio, Gemma, Bistro, Treasury or Touchpos (any\n"
    "                        letter case), or its number 0..6 [Agency]; also the database name\n"
    "  --kind KIND           sqlserver, access or oracle [sqlserver]\n"
    "  --sql-version V       2000, 2005, 2008 or 2012 [2008]: 2005 and 2008 connect to the\n"
    "                        instance named in ServerName.txt beside schemaup, else to this\n"
    "                        computer's SQLEXPRESS instance; 2000 and 2012 to this computer's\n"
    "                        default instance\n"
    "  --web                 Agency only: the web server of the settings file\n"
    "  --local               Network2 only: this computer's default instance instead of the\n"
    "                        hosted server of the settings file\n"
    "  --access-file PATH    the Access file (needed with --kind access)\n"
    "  --config FILE         the settings file [schemaup.conf beside schemaup, if present]\n"
    "  --data-root DIR       the embedded engine's data root [engine.data_root of the settings\n"
    "                        file, else $SCHEMAUP_DATA_ROOT, else ~/.local/share/schemaup-engine]\n"
    "  --statement-log FILE  write every statement sent as a JSON line; appends to an existing\n"
    "                        file [no log]\n"
    "  --quiet               show no progress, only the completion message\n"
    "  --check               read the catalogue and list, step by step, the tables, keys and\n"
    "                        columns the database lacks, then apart what every run sends;\n"
    "                        exit 0 when the database is current, 1 when not; writes nothing\n"
    "  --dry-run             print every statement the run would send, in order, with its step\n"
    "                        and table; writes nothing\n"
    "  --no-backup           take no backup before the first step\n"
    "  --backup-dir DIR      the folder of the backup before the first step [data/AutoBackups\n"
    "                        beside schemaup; for a server elsewhere its default backup folder]\n"
    "  -?, -h, --help        print this help\n"
    "\n"
    "On a terminal the steps and columns gauges are drawn as bars; otherwise each step prints one\n"
    "plain line.\n"
    "\n"
    "Exit status: 0 done, 1 the run failed (the server's error text on standard error, with the\n"
    "server tried) or --check found the database not current, 2 bad arguments or settings,\n"
    "3 abandoned (Oracle), 4 --check or --dry-run could not read the database.\n"
    "\n"
    "Examples:\n"
    "  schemaup --product Touchpos --sql-version 2000 --data-root /tmp/x\n"
    "  schemaup --product Network2 --local --statement-log network2.jsonl\n"
    "  schemaup --product Bistro --sql-version 2000 --dry-run\n"
    "  schemaup --kind access --access-file /data/shop.mdb --product Bistro\n";

}  // namespace updater::cli
