// The headless front end: parse the arguments, load the settings, run the upgrade, report.
//
// Thread safety: one thread.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace updater::cli {

// --check exits kRunFailed when the database is not current, so a check that could not read the
// database at all has a status of its own.
enum ExitStatus { kDone = 0, kRunFailed = 1, kBadArguments = 2, kAbandoned = 3, kNotRead = 4 };

// Runs schemaup with `args` (no program name). `exe_dir` is where ServerName.txt and the default
// settings file are looked for. `terminal` chooses bars drawn in place over plain lines.
int RunCli(const std::vector<std::string>& args, const std::filesystem::path& exe_dir,
           std::ostream& out, std::ostream& err, bool terminal);

}  // namespace updater::cli
