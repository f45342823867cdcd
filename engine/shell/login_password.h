// The password of a SQL login when -P is not given: the SQLCMDPASSWORD environment variable, else
// asked for without echo when standard input is a terminal.
//
// Thread safety: one thread (it changes the terminal's modes while it reads).
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace shell {

// The password for a login given by -U without -P: $SQLCMDPASSWORD when set, else one line read
// from `terminal_in` with echo off after `prompt` is written to `prompt_out` when standard input
// is a terminal, else nullopt (the login then has an empty password).
std::optional<std::string> LoginPassword(std::istream& terminal_in, std::ostream& prompt_out);

}  // namespace shell
