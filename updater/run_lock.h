// RunLock: one updater at a time on a database of the SQL Server kinds.
//
// At the start of a run the updater takes the application lock `schemaup` (sp_getapplock,
// Exclusive, owned by the session, no waiting) on a connection of its own that stays open for
// the whole run, so the main connection's reconnect points never let go of it. The server frees
// the lock with that connection: at the end of the run, or when the updater is killed.
//
// The holder's computer name is told in locks too, so that nothing is written to the customer's
// database: beside `schemaup` the holder takes `schemaup:host:<position>:<character code>` for
// each character of its name. A refused updater probes those names, in one batch on the server,
// with Shared requests that do not wait: the ones refused spell the name. (A name with characters
// outside printable ASCII shows those characters left out.)
//
// Thread safety: one thread.
#pragma once

#include <string>

#include "client/connection.h"
#include "client/provider_error.h"

namespace updater {

class MainState;

// Another updater holds the database.
class RunLockHeld : public client::ProviderError {
 public:
  explicit RunLockHeld(const std::string& computer);
  // The holder's computer name; empty when it could not be read.
  const std::string& computer() const { return computer_; }

 private:
  std::string computer_;
};

class RunLock {
 public:
  // Takes the lock on the database `state`'s connection was opened on, naming `computer` as the
  // holder. Throws RunLockHeld when another updater holds it, client::ProviderError when the
  // second connection cannot be opened. REQUIRES: OpenConnection opened `state.connection`.
  RunLock(MainState& state, const std::string& computer);
  // Frees the lock (closes its connection).
  ~RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

 private:
  client::Connection connection_;
};

}  // namespace updater
