// Lifetimes of a session's temporary tables (#t) and table variables (@t), which live in the
// session's temporary store (Catalog::AttachTemporary; DatabaseHandle::temp_catalog):
//
// - a #table created by a procedure (or a dynamic batch) is dropped when it ends, however it ends
//   (TemporaryTableScope); one created by a batch of the session's own lives until it is dropped
//   or the session ends (the server deletes the store);
// - a table variable is dropped when the batch or routine that declared it ends (the interpreter
//   calls DropTemporaryTables);
// - a table variable is no part of any transaction: a ROLLBACK leaves its rows as they were
//   (TableVariablesKept).
//
// Thread safety: belongs to the session's thread.
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "engine/execution/runtime.h"

namespace engine {

// Drops those of the temporary tables `ids` that still exist, in a transaction of their own when
// none is open. A failure of the store leaves them to the end of the session.
void DropTemporaryTables(SessionState& s, const std::vector<int>& ids);

// The temporary tables created between its construction and its end are dropped at its end.
class TemporaryTableScope {
 public:
  explicit TemporaryTableScope(SessionState& s);
  ~TemporaryTableScope();
  TemporaryTableScope(const TemporaryTableScope&) = delete;
  TemporaryTableScope& operator=(const TemporaryTableScope&) = delete;

 private:
  SessionState& s_;
  std::set<int> before_;
};

// Keeps the session's table variables across a rollback: made before the rollback, it reads
// their definitions and rows; Restore, after the rollback (and the catalogue's reload), puts back
// the variables the rollback removed and the rows as they were.
class TableVariablesKept {
 public:
  explicit TableVariablesKept(SessionState& s);
  void Restore();

 private:
  struct Saved {
    TableDef def;
    std::vector<std::vector<Value>> rows;
  };
  SessionState& s_;
  std::vector<Saved> saved_;
};

}  // namespace engine
