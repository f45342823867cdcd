// This computer's name, as clients write it in server names and as the engine reports it
// (@@SERVERNAME, a backup's ServerName). The engine and the programs share this one rule.
//
// Thread safety: safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The name the system gives this computer, normalised by ComputerNameFrom.
std::string ComputerName();

// `host_name` up to its first dot, ASCII letters upper-cased. When the system cannot tell the
// name (nullopt) or tells an empty one, "LOCALHOST": a name that still denotes this machine to the
// engine and to a network client, so a server name built from it never loses its host part.
std::string ComputerNameFrom(std::optional<std::string_view> host_name);

}  // namespace engine
