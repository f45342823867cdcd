// UPDATE and DELETE: the target rows are found first (through the FROM clause when there is one),
// then changed, then checked, so a statement sees the table as it was when it began.
#include <functional>
#include <optional>
#include <unordered_set>

#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/cursors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/execution/procedural/triggers.h"
#include "engine/execution/statements/dml_common.h"
#include "engine/execution/statements/output.h"
#include "engine/execution/statements/referential_actions.h"

namespace engine {

namespace {

struct TargetPlan {
  Scope scope;
  PlanNodePtr plan;
  int target = -1;  // index into scope.sources
  std::vector<Value> frame;
  BoundExprPtr top;
  // WHERE CURRENT OF: the cursor whose current row is the one target row, and the columns the
  // UPDATE sets.
  std::string current_of;
  std::vector<std::string> current_of_columns;

  const ScopeSource& source() const { return scope.sources[static_cast<size_t>(target)]; }
  const TableDef& table() const { return *source().table; }
};

void BindTarget(Binder& binder, const ast::ObjectName& target,
                const std::vector<ast::TableRefPtr>& from, const ast::Expr* where,
                const ast::Expr* top, TargetPlan* tp) {
  tp->scope.level = binder.NewLevel();
  if (from.empty()) {
    std::vector<ast::TableRefPtr> own;
    auto ref = std::make_unique<ast::NamedTableRef>();
    ref->name = target;
    own.push_back(std::move(ref));
    tp->plan = binder.BindFrom(own, where, &tp->scope);
  } else {
    tp->plan = binder.BindFrom(from, where, &tp->scope);
  }
  const auto& sources = tp->scope.sources;
  for (size_t i = 0; i < sources.size() && tp->target < 0; ++i) {
    if (sources[i].table && CompareText(sources[i].name, target.name) == 0) {
      tp->target = static_cast<int>(i);
    }
  }
  // The target may name a table by its own name while FROM gives it an alias.
  for (size_t i = 0; i < sources.size() && tp->target < 0; ++i) {
    if (sources[i].table && CompareText(sources[i].table->name, target.name) == 0) {
      tp->target = static_cast<int>(i);
    }
  }
  if (tp->target < 0) throw errors::InvalidObjectName(target.name);
  // The statement keeps the target's whole row (old and new values).
  auto& used = tp->scope.sources[static_cast<size_t>(tp->target)].used;
  if (used) used->assign(used->size(), true);
  if (top) tp->top = binder.BindExpr(*top, nullptr);
}

void OpenFrame(Context& ctx, TargetPlan* tp) {
  size_t level = static_cast<size_t>(tp->scope.level);
  if (ctx.frames.size() <= level) ctx.frames.resize(level + 1);
  tp->frame.assign(static_cast<size_t>(tp->scope.next_slot), Value());
  ctx.frames[level] = tp->frame.data();
}

int64_t TopLimit(Context& ctx, const TargetPlan& tp) {
  if (!tp.top) return -1;
  Value v = tp.top->Eval(ctx);
  if (v.is_null()) return -1;
  return ConvertValue(v, SqlType::BigInt()).int_value();
}

// Visits each target row once (a join may meet a row several times), up to TOP rows, while the
// statement's frame still holds the row: `fn` gets its row id and a copy of its values.
void ForEachTargetRow(Context& ctx, TargetPlan& tp,
                      const std::function<void(int64_t, std::vector<Value>)>& fn) {
  int64_t top = TopLimit(ctx, tp);
  int64_t taken = 0;
  std::unordered_set<int64_t> seen;
  std::optional<int64_t> only;
  if (!tp.current_of.empty()) {
    only = PositionedRow(ctx, tp.current_of, tp.table(), tp.current_of_columns);
  }
  OpenFrame(ctx, &tp);
  const ScopeSource& src = tp.source();
  tp.plan->Open(ctx);
  while ((top < 0 || taken < top) && tp.plan->Next(ctx)) {
    Value* f = ctx.frames[static_cast<size_t>(tp.scope.level)];
    if (f == nullptr) break;  // OpenFrame set it; never null while the plan runs
    int64_t rowid = f[src.rowid_slot].int_value();
    if (only && rowid != *only) continue;
    if (!seen.insert(rowid).second) continue;
    ++taken;
    const Value* first = f + src.first_slot;
    fn(rowid, std::vector<Value>(first, first + tp.table().columns.size()));
  }
  tp.plan->Close(ctx);
}

class PreparedUpdate : public Prepared {
 public:
  void Run(Context& ctx) override;

  struct Set {
    int column = -1;
    int variable = -1;
    BoundExprPtr value;
  };
  TargetPlan tp;
  std::vector<Set> sets;
  OutputPlan output;
};

void PreparedUpdate::Run(Context& ctx) {
  const TableDef& t = tp.table();
  output.Start();
  std::vector<RowChange> changes;
  ForEachTargetRow(ctx, tp, [&](int64_t rowid, std::vector<Value> row) {
    RowChange ch;
    ch.rowid = rowid;
    ch.old_row = std::move(row);
    ch.new_row = ch.old_row;
    for (const auto& set : sets) {
      Value v = set.value->Eval(ctx);
      if (set.column >= 0) {
        v = CoerceForColumn(v, t.columns[static_cast<size_t>(set.column)]);
        ch.new_row[static_cast<size_t>(set.column)] = v;
      }
      if (set.variable >= 0) {
        Variable& var = (*ctx.vars)[static_cast<size_t>(set.variable)];
        var.value = ConvertValue(v, var.type);
      }
    }
    output.Collect(ctx, &ch.old_row, &ch.new_row);
    changes.push_back(std::move(ch));
  });
  for (const auto& ch : changes) {
    CheckNotNull(ctx, t, ch.new_row, "UPDATE");
    CheckChecks(ctx, t, ch.new_row, "UPDATE");
  }
  StoreUpdatedRows(ctx, t, changes);
  if (!tp.current_of.empty() && !changes.empty()) {
    PositionedRowMoved(ctx, tp.current_of, changes[0].rowid);
  }
  for (const auto& ch : changes) CheckForeignKeys(ctx, t, ch.new_row, "UPDATE");
  ReferentialActions actions(ctx, "UPDATE");
  actions.RowsUpdated(t, changes);
  actions.Verify();
  output.Deliver(ctx);
  int64_t n = static_cast<int64_t>(changes.size());
  ctx.session->rowcount = n;
  if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
  // The triggers of the tables the actions reached may change the schema: the table is looked up
  // again after them.
  const int table_id = t.object_id;
  actions.FireTriggers();
  const TableDef* own = ctx.catalog().TableById(table_id);
  if (own && HasTriggers(ctx, *own, ast::TriggerEvent::kUpdate)) {
    std::vector<std::vector<Value>> ins, del;
    for (auto& ch : changes) {
      del.push_back(std::move(ch.old_row));
      ins.push_back(std::move(ch.new_row));
    }
    FireTriggers(ctx, *own, ast::TriggerEvent::kUpdate, ins, del, n);
  }
}

class PreparedDelete : public Prepared {
 public:
  void Run(Context& ctx) override;
  TargetPlan tp;
  OutputPlan output;
};

void PreparedDelete::Run(Context& ctx) {
  const TableDef& t = tp.table();
  output.Start();
  std::vector<std::pair<int64_t, std::vector<Value>>> rows;
  ForEachTargetRow(ctx, tp, [&](int64_t rowid, std::vector<Value> row) {
    output.Collect(ctx, &row, nullptr);
    rows.emplace_back(rowid, std::move(row));
  });
  std::vector<std::vector<Value>> del;
  del.reserve(rows.size());
  for (auto& [rowid, row] : rows) {
    DeleteRow(ctx.file(), t, rowid);
    del.push_back(std::move(row));
  }
  if (!tp.current_of.empty() && !del.empty()) PositionedRowMoved(ctx, tp.current_of, -1);
  ReferentialActions actions(ctx, "DELETE");
  actions.RowsDeleted(t, del);
  actions.Verify();
  output.Deliver(ctx);
  int64_t n = static_cast<int64_t>(del.size());
  ctx.session->rowcount = n;
  if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
  const int table_id = t.object_id;  // as in UPDATE
  actions.FireTriggers();
  const TableDef* own = ctx.catalog().TableById(table_id);
  if (own && HasTriggers(ctx, *own, ast::TriggerEvent::kDelete)) {
    FireTriggers(ctx, *own, ast::TriggerEvent::kDelete, {}, del, n);
  }
}

}  // namespace

std::unique_ptr<Prepared> PrepareUpdate(Context& ctx, VariableTable& vars,
                                        const ast::UpdateStmt& s) {
  Binder binder(ctx, vars);
  Binder::CteScope ctes(binder, s.with.get());
  binder.set_max_recursion(s.max_recursion);
  auto p = std::make_unique<PreparedUpdate>();
  p->tp.current_of = s.current_of;
  for (const auto& c : s.sets) {
    if (!c.column.empty()) p->tp.current_of_columns.push_back(c.column.back());
  }
  BindTarget(binder, s.target, s.from, s.where.get(), s.top.get(), &p->tp);
  const TableDef& t = p->tp.table();
  for (const auto& c : s.sets) {
    PreparedUpdate::Set set;
    if (!c.column.empty()) {
      set.column = t.ColumnPos(c.column.back());
      if (set.column < 0) throw errors::InvalidColumnName(c.column.back());
      if (t.columns[static_cast<size_t>(set.column)].identity) {
        throw errors::CannotUpdateIdentity(t.columns[static_cast<size_t>(set.column)].name);
      }
    }
    if (!c.variable.empty()) {
      set.variable = vars.Find(c.variable);
      if (set.variable < 0) throw errors::MustDeclareScalarVariable(c.variable);
    }
    set.value = binder.BindExpr(*c.value, &p->tp.scope);
    p->sets.push_back(std::move(set));
  }
  p->output.Bind(binder, s.output, t, OutputPlan::kDeletedAndInserted, &p->tp.scope);
  return p;
}

std::unique_ptr<Prepared> PrepareDelete(Context& ctx, VariableTable& vars,
                                        const ast::DeleteStmt& s) {
  Binder binder(ctx, vars);
  Binder::CteScope ctes(binder, s.with.get());
  binder.set_max_recursion(s.max_recursion);
  auto p = std::make_unique<PreparedDelete>();
  p->tp.current_of = s.current_of;
  BindTarget(binder, s.target, s.from, s.where.get(), s.top.get(), &p->tp);
  p->output.Bind(binder, s.output, p->tp.table(), OutputPlan::kDeleted, &p->tp.scope);
  return p;
}

}  // namespace engine
