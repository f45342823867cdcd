/*
 * Drops lines above the configured level and writes the others under a mutex, flushing each one.
 */
#include "engine/tds/log.h"

namespace engine::tds {

void Logger::Log(LogLevel level, std::string_view line) {
  if (!enabled(level)) return;
  static constexpr const char* kNames[] = {"error", "info", "debug"};
  std::lock_guard lock(mutex_);
  out_ << "sqlserverd: " << kNames[static_cast<int>(level)] << ": " << line << std::endl;
}

}  // namespace engine::tds
