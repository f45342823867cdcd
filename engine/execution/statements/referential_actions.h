// Foreign keys seen from the referenced side: what deleting or updating referenced rows does to the
// rows that reference them (ON DELETE / ON UPDATE: NO ACTION, CASCADE, SET NULL, SET DEFAULT),
// through every level of referencing tables, and the AFTER triggers of the tables changed that way.
//
// A DELETE or UPDATE hands it the rows it changed (already written); cascades change the
// referencing rows at once, level by level. NO ACTION is checked once every change of the
// statement is made (Verify), so a statement may remove a key together with the rows that
// reference it. A disabled foreign key does nothing. The tables that the actions changed fire their
// AFTER triggers after all the actions, in the reverse order of the actions, before those of the
// statement's own table.
//
// Thread safety: one statement's helper, on its session's thread.
#pragma once

#include <vector>

#include "engine/execution/statements/dml_common.h"
#include "engine/parser/ast.h"

namespace engine {

class ReferentialActions {
 public:
  // `verb`: the statement's (DELETE or UPDATE), as its 547 messages name it.
  ReferentialActions(Context& ctx, const char* verb) : ctx_(ctx), verb_(verb) {}

  // Rows just deleted from `t`.
  void RowsDeleted(const TableDef& t, const std::vector<std::vector<Value>>& rows);
  // Rows of `t` just updated.
  void RowsUpdated(const TableDef& t, const std::vector<RowChange>& changes);
  // 547 when a row still references a key that is gone (NO ACTION), or a row an action changed
  // breaks a foreign key of its own (SET DEFAULT to a key that does not exist).
  void Verify();
  // The AFTER triggers of the tables the actions changed.
  void FireTriggers();

 private:
  struct KeyGone {  // a NO ACTION foreign key whose referenced key may be gone
    int child_id = 0;
    int fk_object_id = 0;
    std::vector<Value> key;  // the referenced columns' old values
  };
  struct Changed {  // one action's rows, for the triggers of its table
    int table_id = 0;
    ast::TriggerEvent event = ast::TriggerEvent::kDelete;
    std::vector<std::vector<Value>> inserted, deleted;
  };
  // Applies one foreign key's action to the rows referencing the old keys; `new_keys` (same
  // order, UPDATE only) are the keys' new values.
  void Apply(const TableDef& child, const ForeignKeyDef& fk,
             const std::vector<std::vector<Value>>& old_keys,
             const std::vector<std::vector<Value>>* new_keys);

  Context& ctx_;
  const char* verb_;
  std::vector<KeyGone> gone_;
  std::vector<std::pair<int, std::vector<Value>>> to_verify_;  // (table id, row) set by actions
  std::vector<Changed> changed_;
};

}  // namespace engine
