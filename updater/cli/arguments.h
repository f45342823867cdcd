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
};

// The options, or a sentence saying what is wrong (an unknown option, a missing or bad value).
// REQUIRES: `args` excludes the program name and is not empty.
std::variant<CliOptions, std::string> ParseArguments(const std::vector<std::string>& args);

inline constexpr const char* kUsage =
    "usage: schemaup [--product KEY|INDEX] [--kind sqlserver|access|oracle]\n"
    "                [--sql-version 2000|2005|2008|2012] [--web] [--local]\n"
    "                [--access-file PATH] [--config FILE] [--data-root DIR]\n"
    "                [--statement-log FILE] [--quiet]\n";

}  // namespace updater::cli
