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

// Runs the restore that `args` (no program name, not empty) describe. `tool_dir` is where
// ServerName.txt, NameDataBase.txt and the default settings file are looked for. The messages go
// to `out`, the provider's errors to `err`.
int RunCli(const std::vector<std::string>& args, const std::filesystem::path& tool_dir,
           std::ostream& out, std::ostream& err);

}  // namespace restorer::cli
