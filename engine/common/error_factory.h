// What the error-factory files (*_errors.cpp) share to build an error: a short form of the
// SqlError constructor with SQL Server's usual severity and state, and a string_view made text.
// Only factory files include it; everything else raises through the factories.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "engine/common/error.h"

namespace engine::errors::factory {

inline std::string S(std::string_view v) {
  return std::string(v);
}

inline SqlError E(int number, std::string message, int severity = 16, int state = 1) {
  return SqlError(number, severity, state, std::move(message));
}

}  // namespace engine::errors::factory
