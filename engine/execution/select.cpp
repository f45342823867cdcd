// SELECT statements: result sets, variable assignment (SELECT @v = ...) and SELECT ... INTO.
#include "engine/execution/dml_common.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/interpreter.h"

namespace engine {

namespace {

const ast::QuerySpec* FirstSpec(const ast::QueryExpr& q) {
  if (q.op == ast::SetOp::kNone) return q.spec.get();
  return FirstSpec(*q.left);
}

}  // namespace

void ExecSelect(Context& ctx, VariableTable& vars, const ast::SelectStmt& s) {
  Binder binder(ctx, vars);
  const ast::QuerySpec* first = FirstSpec(*s.query);
  bool assigns = false;
  for (const auto& item : first->items) assigns |= !item.assign_variable.empty();
  if (assigns) {
    for (const auto& item : first->items) {
      if (item.assign_variable.empty()) {
        throw SqlError(141, 15, 1,
                       "A SELECT statement that assigns a value to a variable must not be combined "
                       "with data-retrieval operations.")
            .set_aborts_batch(true);
      }
    }
  }
  std::unique_ptr<RowSource> src = binder.BindQuery(*s.query, nullptr);
  std::vector<int> targets;
  if (assigns) {
    for (const auto& item : first->items) {
      int idx = vars.Find(item.assign_variable);
      if (idx < 0) throw errors::MustDeclareScalarVariable(item.assign_variable);
      targets.push_back(idx);
    }
  }
  std::vector<Value> row;
  int64_t n = 0;
  if (assigns) {
    src->Open(ctx);
    while (src->Next(ctx, &row)) {
      for (size_t i = 0; i < targets.size(); ++i) {
        Variable& v = vars.vars[static_cast<size_t>(targets[i])];
        v.value = ConvertValue(row[i], v.type);
      }
      ++n;
    }
    src->Close(ctx);
    ctx.session->rowcount = n;
    return;
  }
  if (!first->into.empty()) {
    SelectInto(ctx, first->into, *src);
    return;
  }
  ctx.session->sink->BeginResultSet(src->columns);
  src->Open(ctx);
  while (src->Next(ctx, &row)) {
    ctx.session->sink->Row(row);
    ++n;
  }
  src->Close(ctx);
  ctx.session->sink->EndResultSet();
  ctx.session->rowcount = n;
  if (!ctx.session->nocount) ctx.session->sink->RowsAffected(n);
}

}  // namespace engine
