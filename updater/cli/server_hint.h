// The line the command line adds below a failed connection's error: which database on which server
// was tried and, where the choice came from a default, how to choose another. The server's own
// error text is printed as it is, above it.
//
// Thread safety: plain function.
#pragma once

#include <string>

#include "updater/main_state.h"

namespace updater::cli {

// The hint for the attempt `state` last made, or empty text when it named no server (an Access
// file, an abandoned attempt). REQUIRES: OpenConnection has built the attempt's connection text.
std::string ServerHint(const MainState& state);

}  // namespace updater::cli
