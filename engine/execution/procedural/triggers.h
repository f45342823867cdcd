// DML triggers. AFTER triggers run once per statement, inside it, after its rows changed, seeing
// the changed rows as `inserted` and `deleted`. An INSTEAD OF trigger (at most one per action on a
// table or view) runs in place of the statement, seeing the rows the statement would have
// changed; a statement inside it on its own table or view goes to that object, without firing it
// again. An error in a trigger ends the statement, which is undone.
#pragma once

#include <vector>

#include "engine/execution/runtime.h"
#include "engine/parser/ast.h"

namespace engine {

// Whether the table has AFTER triggers for the event.
bool HasTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event);
// Runs the table's AFTER triggers for the event. `updated`: per column, whether the statement
// wrote it; null for every column (INSERT, and the updates of referential actions), none for a
// DELETE.
void FireTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event,
                  const std::vector<std::vector<Value>>& inserted,
                  const std::vector<std::vector<Value>>& deleted, int64_t rowcount,
                  const std::vector<bool>* updated = nullptr);

// The INSTEAD OF trigger of the table or view for the event; null when it has none, or when that
// trigger is running now.
const ObjectInfo* InsteadOfTrigger(Context& ctx, int object_id, ast::TriggerEvent event);
// Runs an INSTEAD OF trigger in place of a statement on `shape` (the table, or the view's columns
// as a table), which would have changed `rowcount` rows; @@ROWCOUNT is that count after it.
void FireInsteadOf(Context& ctx, const ObjectInfo& trigger, const TableDef& shape,
                   const std::vector<std::vector<Value>>& inserted,
                   const std::vector<std::vector<Value>>& deleted, const std::vector<bool>& updated,
                   int64_t rowcount);

// The trigger definition of a trigger object.
const ast::CreateTriggerStmt& TriggerDefinition(Context& ctx, const ObjectInfo& trigger);

}  // namespace engine
