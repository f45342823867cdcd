// Prepared statements: a data statement bound once (names resolved, plan built) and run any number
// of times — each run of a loop body or of a routine reuses the plan as long as the catalogue has
// not changed since it was bound.
#pragma once

#include <memory>

#include "engine/execution/binding/binder.h"

namespace engine {

class Prepared {
 public:
  virtual ~Prepared() = default;
  virtual void Run(Context& ctx) = 0;
  // Adds the statement's plan to a shown plan (SET SHOWPLAN_TEXT); nothing when it has none.
  virtual void Explain(PlanText& /*out*/) const {}
};

std::unique_ptr<Prepared> PrepareSelect(Context& ctx, VariableTable& vars,
                                        const ast::SelectStmt& s);
std::unique_ptr<Prepared> PrepareInsert(Context& ctx, VariableTable& vars,
                                        const ast::InsertStmt& s);
// INSERT ... EXEC: runs `insert` (prepared from an INSERT ... EXEC) on the rows the EXEC returned.
// Raises 213 when a row's values do not match the columns inserted.
void RunInsertExecRows(Prepared& insert, Context& ctx, const std::vector<std::vector<Value>>& rows);
std::unique_ptr<Prepared> PrepareUpdate(Context& ctx, VariableTable& vars,
                                        const ast::UpdateStmt& s);
std::unique_ptr<Prepared> PrepareDelete(Context& ctx, VariableTable& vars,
                                        const ast::DeleteStmt& s);
std::unique_ptr<Prepared> PrepareMerge(Context& ctx, VariableTable& vars, const ast::MergeStmt& s);

}  // namespace engine
