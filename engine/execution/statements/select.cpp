// SELECT statements: result sets, variable assignment (SELECT @v = ...) and SELECT ... INTO.
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/execution/statements/dml_common.h"

namespace engine {

namespace {

const ast::QuerySpec* FirstSpec(const ast::QueryExpr& q) {
  if (q.op == ast::SetOp::kNone) return q.block.get();
  return FirstSpec(*q.left);
}

class PreparedSelect : public Prepared {
 public:
  void Run(Context& ctx) override {
    std::vector<Value> row;
    int64_t n = 0;
    if (!targets.empty()) {
      src->Open(ctx);
      while (src->Next(ctx, &row)) {
        for (size_t i = 0; i < targets.size(); ++i) {
          Variable& v = (*ctx.vars)[static_cast<size_t>(targets[i])];
          v.value = ConvertValue(row[i], v.type);
        }
        ++n;
      }
      src->Close(ctx);
      ctx.session->rowcount = n;
      return;
    }
    if (!into.empty()) {
      SelectInto(ctx, into, *src);
      return;
    }
    ResultSink& sink = *ctx.session->sink;
    sink.BeginResultSet(src->columns);
    src->Open(ctx);
    while (src->Next(ctx, &row)) {
      sink.Row(row);
      ++n;
    }
    src->Close(ctx);
    sink.EndResultSet();
    ctx.session->rowcount = n;
    if (!ctx.session->options.Has(SessionOptions::kNoCount)) sink.RowsAffected(n);
  }

  void Explain(PlanText& out) const override { src->Explain(out, 0); }

  std::unique_ptr<RowSource> src;
  std::vector<int> targets;  // SELECT @v = ...: the variables, in select-list order
  ast::ObjectName into;
};

}  // namespace

std::unique_ptr<Prepared> PrepareSelect(Context& ctx, VariableTable& vars,
                                        const ast::SelectStmt& s) {
  Binder binder(ctx, vars);
  binder.set_max_recursion(s.max_recursion);
  const ast::QuerySpec* first = FirstSpec(*s.query);
  bool assigns = false;
  for (const auto& item : first->items) assigns |= !item.assign_variable.empty();
  auto p = std::make_unique<PreparedSelect>();
  if (assigns) {
    for (const auto& item : first->items) {
      if (item.assign_variable.empty()) {
        throw errors::AssignmentWithDataRetrieval();
      }
      int idx = vars.Find(item.assign_variable);
      if (idx < 0) throw errors::MustDeclareScalarVariable(item.assign_variable);
      p->targets.push_back(idx);
    }
  }
  p->src = binder.BindQuery(*s.query, nullptr);
  if (assigns) {
    if (auto* block = dynamic_cast<SpecSource*>(p->src.get());
        block && !block->order.empty() && !block->distinct && !block->aggregate) {
      block->outputs_after_sort = true;
    }
  }
  p->into = first->into;
  return p;
}

}  // namespace engine
