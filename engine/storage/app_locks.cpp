// Application locks on byte ranges of the instance's lock file (see app_locks.h).
#include "engine/storage/app_locks.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "engine/common/ascii.h"
#include "engine/types/operations.h"

namespace engine {

namespace {

constexpr off_t kSlotBytes = 8;  // gate, five modes, two spare
constexpr uint64_t kSlots = uint64_t{1} << 40;

// Which held modes a requested mode cannot share a resource with (SQL Server's lock
// compatibility): rows and columns in AppLockMode order.
constexpr std::array<std::array<bool, 5>, 5> kConflicts = {{
    // IS     S      U      IX     X
    {false, false, false, false, true},  // IntentShared
    {false, false, false, true, true},   // Shared
    {false, false, true, true, true},    // Update
    {false, true, true, false, true},    // IntentExclusive
    {true, true, true, true, true},      // Exclusive
}};

uint64_t Fnv1a(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

off_t ByteOf(uint64_t slot, int index) {
  return static_cast<off_t>(slot) * kSlotBytes + index;
}

bool SetLock(int fd, short type, off_t at, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Whether another descriptor holds any lock on the byte at `at`.
bool OthersHold(int fd, off_t at) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;
  return fl.l_type != F_UNLCK;
}

}  // namespace

std::optional<AppLockMode> ParseAppLockMode(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, AppLockMode>, 5> kNames = {{
      {"INTENTSHARED", AppLockMode::kIntentShared},
      {"SHARED", AppLockMode::kShared},
      {"UPDATE", AppLockMode::kUpdate},
      {"INTENTEXCLUSIVE", AppLockMode::kIntentExclusive},
      {"EXCLUSIVE", AppLockMode::kExclusive},
  }};
  std::string upper = UpperAscii(text);
  for (const auto& [name, mode] : kNames) {
    if (upper == name) return mode;
  }
  return std::nullopt;
}

std::optional<AppLockOwner> ParseAppLockOwner(std::string_view text) {
  std::string upper = UpperAscii(text);
  if (upper == "TRANSACTION") return AppLockOwner::kTransaction;
  if (upper == "SESSION") return AppLockOwner::kSession;
  return std::nullopt;
}

AppLocks::AppLocks(std::filesystem::path lock_file) : path_(std::move(lock_file)) {}

AppLocks::~AppLocks() {
  if (fd_ >= 0) ::close(fd_);
}

std::string AppLocks::Key(std::string_view database, std::string_view principal,
                          std::string_view resource) {
  // nvarchar(255): longer names are cut at 255 characters (a UTF-8 sequence is kept whole).
  constexpr size_t kMaxChars = 255;
  size_t chars = 0, end = 0;
  while (end < resource.size() && chars < kMaxChars) {
    ++end;
    while (end < resource.size() && (static_cast<unsigned char>(resource[end]) & 0xC0) == 0x80) {
      ++end;
    }
    ++chars;
  }
  std::string key = CollationKey(database);
  key += '\n';
  key += CollationKey(principal);
  key += '\n';
  key += resource.substr(0, end);
  return key;
}

bool AppLocks::OpenFile() {
  if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  return fd_ >= 0;
}

bool AppLocks::CanGrant(const std::string& resource, AppLockMode mode) {
  return OpenFile() && Check(Fnv1a(resource) % kSlots, mode, false);
}

std::string AppLocks::HeldMode(const std::string& resource, AppLockOwner owner) const {
  std::array<bool, 5> held{};
  for (const Held& h : held_) {
    if (h.resource == resource && h.owner == owner) held[static_cast<size_t>(h.mode)] = true;
  }
  auto has = [&](AppLockMode m) { return held[static_cast<size_t>(m)]; };
  if (has(AppLockMode::kExclusive)) return "Exclusive";
  if (has(AppLockMode::kIntentExclusive)) {
    if (has(AppLockMode::kUpdate)) return "UpdateIntentExclusive";
    if (has(AppLockMode::kShared)) return "SharedIntentExclusive";
    return "IntentExclusive";
  }
  if (has(AppLockMode::kUpdate)) return "Update";
  if (has(AppLockMode::kShared)) return "Shared";
  if (has(AppLockMode::kIntentShared)) return "IntentShared";
  return "NoLock";
}

bool AppLocks::Check(uint64_t slot, AppLockMode mode, bool take) {
  if (!SetLock(fd_, F_WRLCK, ByteOf(slot, 0), true)) return false;
  bool free = true;
  for (int other = 0; other < 5 && free; ++other) {
    if (kConflicts[static_cast<size_t>(mode)][static_cast<size_t>(other)]) {
      free = !OthersHold(fd_, ByteOf(slot, 1 + other));
    }
  }
  if (free && take) free = SetLock(fd_, F_RDLCK, ByteOf(slot, 1 + static_cast<int>(mode)), false);
  SetLock(fd_, F_UNLCK, ByteOf(slot, 0), false);
  return free;
}

AppLocks::Result AppLocks::Acquire(const std::string& resource, AppLockMode mode,
                                   AppLockOwner owner, int timeout_ms) {
  for (Held& h : held_) {
    if (h.resource == resource && h.mode == mode && h.owner == owner) {
      ++h.count;
      return kGranted;
    }
  }
  uint64_t slot = Fnv1a(resource) % kSlots;
  bool have_byte = false;
  for (const Held& h : held_) have_byte = have_byte || (h.slot == slot && h.mode == mode);
  if (!have_byte) {
    if (!OpenFile()) return kError;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    bool waited = false;
    while (!Check(slot, mode, true)) {
      if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return kTimedOut;
      waited = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    held_.push_back({resource, slot, mode, owner, 1});
    return waited ? kGrantedAfterWait : kGranted;
  }
  held_.push_back({resource, slot, mode, owner, 1});
  return kGranted;
}

void AppLocks::Drop(size_t index) {
  Held h = held_[index];
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
  for (const Held& o : held_) {
    if (o.slot == h.slot && o.mode == h.mode) return;  // the byte is still needed
  }
  SetLock(fd_, F_UNLCK, ByteOf(h.slot, 1 + static_cast<int>(h.mode)), false);
}

bool AppLocks::Release(const std::string& resource, AppLockOwner owner) {
  for (size_t i = held_.size(); i-- > 0;) {
    Held& h = held_[i];
    if (h.resource != resource || h.owner != owner) continue;
    if (--h.count == 0) Drop(i);
    return true;
  }
  return false;
}

void AppLocks::ReleaseTransaction() {
  for (size_t i = held_.size(); i-- > 0;) {
    if (held_[i].owner == AppLockOwner::kTransaction) Drop(i);
  }
}

}  // namespace engine
