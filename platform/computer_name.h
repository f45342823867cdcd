// This machine's name, as the programs name it in connection strings.
#pragma once

#include <string>

namespace platform {

// The host name up to its first dot, ASCII letters in upper case; "LOCALHOST" when the system
// cannot tell it. The engine's own rule (engine/common/computer_name.h), so that a server name
// the programs build from it denotes this machine to the embedded engine.
std::string ComputerName();

}  // namespace platform
