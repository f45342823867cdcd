#include "platform/command_line.h"

namespace platform {

bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h" || a == "-?") return true;
  }
  return false;
}

}  // namespace platform
