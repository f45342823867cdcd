// A session's temporary store: the SQLite file that holds its #temporary tables and table
// variables, their catalogue (Catalog under the schema TableDef::kTempSchema) and rows, apart from
// every database file. It is attached to each database connection the session opens (so USE keeps
// the session's temporary tables), takes part in that connection's transactions (ROLLBACK undoes
// temporary tables' rows as it does a database's), and is deleted when the session ends. No other
// session sees it; the database's schema version, catalogue and backups never include it.
//
// The file ("schemaup-tempdb-PID-XXXXXX", PID the process's) is created 0600 in the system's
// temporary folder and kept with its journal in memory: nothing in it outlives the session, so
// nothing needs to survive a crash. The first store a process makes removes those that processes
// no longer running left behind.
//
// The connection the store is attached to keeps the file locked from its first use on (no one
// else ever opens it), so a transaction spends no system call on the store's locks, nor on
// checking whether another connection changed it. Before another connection of the session
// attaches it (USE), Release gives that hold up.
//
// Thread safety: belongs to one session.
#pragma once

#include <string>

#include "engine/execution/runtime.h"

namespace engine {

class TemporaryStore {
 public:
  TemporaryStore() = default;
  ~TemporaryStore();
  TemporaryStore(const TemporaryStore&) = delete;
  TemporaryStore& operator=(const TemporaryStore&) = delete;

  // Attaches the store to the handle's connection (creating the file on first use) and gives the
  // handle its temporary catalogue, attached to its database catalogue. With `global`, the file of
  // the instance's global temporary tables (Instance::GlobalTemporaryStore) is attached too, under
  // TableDef::kGlobalTempSchema, its catalogue attached to the temporary one. REQUIRES: the
  // handle's connection has no open transaction.
  void AttachTo(DatabaseHandle& h, const std::string& global = "");
  // Lets another connection attach the store: the handle's connection stops holding the file
  // locked between its transactions (from the end of its open one, if any). REQUIRES: the store
  // is attached to the handle's connection.
  void Release(DatabaseHandle& h);

  // Creates the store's file unless it has one; returns its path.
  const std::string& EnsureFile();

  // The store's file; empty before the first AttachTo.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace engine
