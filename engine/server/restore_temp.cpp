#include "engine/server/restore_temp.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "restore-";
constexpr std::string_view kSuffix = ".tmp";

// The PID in a file name "restore-PID.tmp", optionally followed by "-wal" or "-shm".
std::optional<pid_t> PidOf(std::string_view name) {
  for (std::string_view companion : {"-wal", "-shm"}) {
    if (name.ends_with(companion)) name.remove_suffix(companion.size());
  }
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
  return pid;
}

bool Running(pid_t pid) {
  // EPERM: the process exists but belongs to another user.
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

fs::path RestoreTempPath(const fs::path& instance_dir) {
  return instance_dir / (std::string(kPrefix) + std::to_string(::getpid()) + std::string(kSuffix));
}

void RemoveStaleRestoreTemps(const fs::path& instance_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(instance_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::optional<pid_t> pid = PidOf(it->path().filename().string());
    if (!pid || *pid == ::getpid() || Running(*pid)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace engine
