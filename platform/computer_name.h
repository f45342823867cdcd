// This machine's name, as the programs name it in connection strings.
#pragma once

#include <string>

namespace platform {

// The host name up to its first dot, in upper case (ASCII letters only), or empty text when the
// system cannot tell it.
std::string ComputerName();

}  // namespace platform
