// AFTER triggers: run once per statement, inside it, after its rows changed, seeing the changed
// rows as `inserted` and `deleted`. An error in a trigger ends the statement, which is undone.
#pragma once

#include <vector>

#include "engine/execution/runtime.h"
#include "engine/parser/ast.h"

namespace engine {

bool HasTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event);
void FireTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event,
                  const std::vector<std::vector<Value>>& inserted,
                  const std::vector<std::vector<Value>>& deleted, int64_t rowcount);

}  // namespace engine
