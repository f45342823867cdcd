// AppLocks: one session's application locks (sp_getapplock), seen by the sessions of every
// process on the same instance.
//
// Each resource (database, principal and name) hashes to a slot of six bytes in one lock file of
// the instance. Byte 0 is a gate held for a moment while a request looks; bytes 1..5 stand for
// the five modes: a session holding a mode holds a read lock (fcntl OFD) on its byte. A request
// takes the gate, asks the kernel whether any other session holds a byte of a mode that conflicts
// with its own, and if none does takes its byte; then drops the gate. The kernel frees every byte
// of a session whose descriptor closes, so a killed process leaves no lock behind.
//
// Locks of one session never conflict with each other. Each grant is counted per owner
// (transaction or session) and released one at a time, as SQL Server does.
//
// Thread safety: one AppLocks belongs to one session at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AppLockMode { kIntentShared, kShared, kUpdate, kIntentExclusive, kExclusive };
enum class AppLockOwner { kTransaction, kSession };

// The mode named `text` (Shared, Update, IntentShared, IntentExclusive, Exclusive; any letter
// case), or nullopt.
std::optional<AppLockMode> ParseAppLockMode(std::string_view text);
// The owner named `text` (Transaction, Session; any letter case), or nullopt.
std::optional<AppLockOwner> ParseAppLockOwner(std::string_view text);

class AppLocks {
 public:
  // Locks live in `lock_file` (created on first use).
  explicit AppLocks(std::filesystem::path lock_file);
  ~AppLocks();
  AppLocks(const AppLocks&) = delete;
  AppLocks& operator=(const AppLocks&) = delete;

  // The key of a resource: `resource` (binary compared, cut at 255 characters) in a database
  // and for a principal (both compared without letter case).
  static std::string Key(std::string_view database, std::string_view principal,
                         std::string_view resource);

  // The outcome of a request, as sp_getapplock returns it.
  enum Result : int { kGranted = 0, kGrantedAfterWait = 1, kTimedOut = -1, kError = -999 };
  // Requests `mode` on `resource` for `owner`, waiting up to `timeout_ms` (-1: without end).
  // kError when the lock file cannot be opened.
  Result Acquire(const std::string& resource, AppLockMode mode, AppLockOwner owner, int timeout_ms);
  // Releases one grant of `owner` on `resource` (the latest). False when it holds none.
  bool Release(const std::string& resource, AppLockOwner owner);
  // Whether `mode` on `resource` could be granted to this session now (APPLOCK_TEST); takes
  // nothing.
  bool CanGrant(const std::string& resource, AppLockMode mode);
  // The mode `owner` holds on `resource` (APPLOCK_MODE): NoLock, a mode's name, or
  // SharedIntentExclusive / UpdateIntentExclusive for those pairs.
  std::string HeldMode(const std::string& resource, AppLockOwner owner) const;
  // Releases every grant owned by the transaction (it committed or rolled back).
  void ReleaseTransaction();

 private:
  struct Held {
    std::string resource;
    uint64_t slot;
    AppLockMode mode;
    AppLockOwner owner;
    int count;
  };
  // Under the slot's gate: whether no other session holds a mode conflicting with `mode`, and
  // then, when `take`, this session's byte of `mode`.
  bool Check(uint64_t slot, AppLockMode mode, bool take);
  bool OpenFile();
  void Drop(size_t index);

  std::filesystem::path path_;
  int fd_ = -1;
  std::vector<Held> held_;
};

}  // namespace engine
