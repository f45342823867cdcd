#include "platform/computer_name.h"

#include "engine/common/computer_name.h"

namespace platform {

std::string ComputerName() {
  return engine::ComputerName();
}

}  // namespace platform
