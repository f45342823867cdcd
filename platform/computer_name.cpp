#include "platform/computer_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform {

std::string ComputerName() {
  char buf[256] = {};
#ifdef _WIN32
  DWORD size = sizeof buf;
  if (!GetComputerNameA(buf, &size)) return "";
#else
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
#endif
  std::string name(buf);
  if (size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

}  // namespace platform
