// restorer with arguments: restore a backup from a terminal, with the window's messages and an
// exit status.
//
//   restorer [--product TEXT] [--kind access|sql2000|sql2008|oracle11g] --file PATH [--replace]
//            [--config FILE] [--data-root DIR]
//
// Thread safety: one thread.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace restorer::cli {

enum ExitStatus { kRestored = 0, kNotRestored = 1, kBadArguments = 2 };

inline constexpr const char* kUsage =
    "usage: restorer [--product TEXT] [--kind access|sql2000|sql2008|oracle11g] --file PATH\n"
    "                [--replace] [--config FILE] [--data-root DIR]\n";

// What --help (or -?) prints after the usage lines.
inline constexpr const char* kHelp =
    "Restores a database from a backup file. Without arguments restorer opens its window; with\n"
    "arguments it restores from the terminal.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --file PATH        the backup file (needed)\n"
    "  --product TEXT     the product, as the window's list shows it; gives the database name\n"
    "                     (NameDataBase.txt beside restorer overrides it) [Zephyr]\n"
    "  --kind KIND        the server: sql2008 connects to the instance named in ServerName.txt\n"
    "                     beside restorer, else to this computer's SQLEXPRESS instance; sql2000\n"
    "                     to this computer's default instance; access and oracle11g to the\n"
    "                     restore.instance of the settings file [sql2008]\n"
    "  --replace          restore over an existing database even when the backup holds another\n"
    "  --config FILE      the settings file [restorer.conf beside restorer, if present]\n"
    "  --data-root DIR    the embedded engine's data root [engine.data_root of the settings\n"
    "                     file, else $SCHEMAUP_DATA_ROOT, else ~/.local/share/schemaup-engine]\n"
    "  -?, -h, --help     print this help\n"
    "\n"
    "Exit status: 0 restored, 1 not restored (the backup file is missing, or the server's error\n"
    "text on standard error, with the server tried), 2 bad arguments or settings.\n"
    "\n"
    "Examples:\n"
    "  restorer --file /backups/agency.bak --kind sql2000 --data-root /tmp/x\n"
    "  restorer --file agency.bak --replace\n";

// Runs the restore that `args` (no program name, not empty) describe. `tool_dir` is where
// ServerName.txt, NameDataBase.txt and the default settings file are looked for. The messages go
// to `out`, the provider's errors to `err`.
int RunCli(const std::vector<std::string>& args, const std::filesystem::path& tool_dir,
           std::ostream& out, std::ostream& err);

}  // namespace restorer::cli
