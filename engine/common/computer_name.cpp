/*
 * Asks the operating system for the host name and reduces it to one upper-case label.
 */
#include "engine/common/computer_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "engine/common/ascii.h"

namespace engine {

std::string ComputerName() {
  char buf[256] = {};
#ifdef _WIN32
  DWORD size = sizeof buf;
  if (!GetComputerNameA(buf, &size)) return ComputerNameFrom(std::nullopt);
#else
  // The byte held back stays zero, so even a truncated name is terminated.
  if (gethostname(buf, sizeof buf - 1) != 0) return ComputerNameFrom(std::nullopt);
#endif
  return ComputerNameFrom(std::string_view(buf));
}

std::string ComputerNameFrom(std::optional<std::string_view> host_name) {
  std::string_view name = host_name.value_or("");
  // Without a dot, find returns npos and substr keeps the whole name.
  name = name.substr(0, name.find('.'));
  if (name.empty()) return "LOCALHOST";
  return UpperAscii(name);
}

}  // namespace engine
