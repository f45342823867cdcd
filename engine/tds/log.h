// The server's log: one line a event on standard error, at three levels. Nothing logged ever
// holds a password.
//
// Thread safety: Log may be called from any thread; lines never interleave.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace engine::tds {

enum class LogLevel { kError = 0, kInfo = 1, kDebug = 2 };

class Logger {
 public:
  Logger(std::ostream& out, LogLevel level) : out_(out), level_(level) {}
  bool enabled(LogLevel level) const { return level <= level_; }
  void Log(LogLevel level, std::string_view line);
  void Error(std::string_view line) { Log(LogLevel::kError, line); }
  void Info(std::string_view line) { Log(LogLevel::kInfo, line); }
  void Debug(std::string_view line) { Log(LogLevel::kDebug, line); }

 private:
  std::ostream& out_;
  LogLevel level_;
  std::mutex mutex_;
};

}  // namespace engine::tds
