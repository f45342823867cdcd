#include "platform/keyboard_layout.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

namespace {

struct Record {
  std::string right_to_left;
  std::string active;
};

Record& Recorded() {
  static Record record;
  return record;
}

}  // namespace

void SetRightToLeftKeyboardLayout(std::string_view layout_id) {
  // No system keeps such a setting for a program: the request is kept for the windows to honour.
  Recorded().right_to_left = std::string(layout_id);
}

std::string RightToLeftKeyboardLayout() {
  return Recorded().right_to_left;
}

bool ActivateKeyboardLayout(std::string_view layout_id) {
  std::string id(layout_id);
#ifdef _WIN32
  if (LoadKeyboardLayoutA(id.c_str(), KLF_ACTIVATE) == nullptr) return false;
#endif
  Recorded().active = std::move(id);
  return true;
}

std::string ActiveKeyboardLayout() {
  return Recorded().active;
}

}  // namespace platform
