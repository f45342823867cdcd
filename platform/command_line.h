// What the programs' command lines share.
//
// Thread safety: plain functions.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether `args` (without the program name) ask for the help: --help, -h or -?.
bool AsksForHelp(const std::vector<std::string>& args);

}  // namespace platform
