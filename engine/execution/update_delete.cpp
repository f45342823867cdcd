// UPDATE and DELETE: the target rows are found first (through the FROM clause when there is one),
// then changed, then checked, so a statement sees the table as it was when it began.
#include <unordered_set>

#include "engine/catalog/table_storage.h"
#include "engine/execution/dml_common.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/interpreter.h"

namespace engine {

namespace {

struct TargetPlan {
  Scope scope;
  PlanNodePtr plan;
  const ScopeSource* target = nullptr;
  std::vector<Value> frame;
};

void BindTarget(Binder& binder, const ast::ObjectName& target,
                const std::vector<ast::TableRefPtr>& from, const ast::Expr* where, TargetPlan* tp) {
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
  for (const auto& src : tp->scope.sources) {
    if (src.table && CompareText(src.name, target.name) == 0) {
      tp->target = &src;
      break;
    }
  }
  if (!tp->target) {
    // The target may name a table by its own name while FROM gives it an alias.
    for (const auto& src : tp->scope.sources) {
      if (src.table && CompareText(src.table->name, target.name) == 0) {
        tp->target = &src;
        break;
      }
    }
  }
  if (!tp->target) throw errors::InvalidObjectName(target.name);
}

void OpenFrame(Context& ctx, TargetPlan* tp) {
  size_t level = static_cast<size_t>(tp->scope.level);
  if (ctx.frames.size() <= level) ctx.frames.resize(level + 1);
  tp->frame.assign(static_cast<size_t>(tp->scope.next_slot), Value());
  ctx.frames[level] = tp->frame.data();
}

}  // namespace

void ExecUpdate(Context& ctx, VariableTable& vars, const ast::UpdateStmt& s) {
  if (!s.current_of.empty()) throw errors::NotSupported("WHERE CURRENT OF");
  Binder binder(ctx, vars);
  TargetPlan tp;
  BindTarget(binder, s.target, s.from, s.where.get(), &tp);
  const TableDef& t = *tp.target->table;
  struct Set {
    int column = -1;
    int variable = -1;
    BoundExprPtr value;
  };
  std::vector<Set> sets;
  for (const auto& c : s.sets) {
    Set set;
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
    set.value = binder.BindExpr(*c.value, &tp.scope);
    sets.push_back(std::move(set));
  }
  int64_t top = -1;
  if (s.top) {
    top = ConvertValue(binder.BindExpr(*s.top, nullptr)->Eval(ctx), SqlType::BigInt()).int_value();
  }
  struct Change {
    int64_t rowid;
    std::vector<Value> old_row, new_row;
  };
  std::vector<Change> changes;
  std::unordered_set<int64_t> seen;
  OpenFrame(ctx, &tp);
  size_t ncols = t.columns.size();
  int first = tp.target->first_slot;
  tp.plan->Open(ctx);
  while ((top < 0 || static_cast<int64_t>(changes.size()) < top) && tp.plan->Next(ctx)) {
    Value* f = ctx.frames[static_cast<size_t>(tp.scope.level)];
    int64_t rowid = f[tp.target->rowid_slot].int_value();
    if (!seen.insert(rowid).second) continue;
    Change ch;
    ch.rowid = rowid;
    ch.old_row.assign(f + first, f + first + static_cast<int>(ncols));
    ch.new_row = ch.old_row;
    for (const auto& set : sets) {
      Value v = set.value->Eval(ctx);
      if (set.column >= 0) {
        v = CoerceForColumn(v, t.columns[static_cast<size_t>(set.column)]);
        ch.new_row[static_cast<size_t>(set.column)] = v;
      }
      if (set.variable >= 0) {
        Variable& var = vars.vars[static_cast<size_t>(set.variable)];
        var.value = ConvertValue(v, var.type);
      }
    }
    changes.push_back(std::move(ch));
  }
  tp.plan->Close(ctx);
  for (const auto& ch : changes) {
    CheckNotNull(ctx, t, ch.new_row, "UPDATE");
    UpdateRow(ctx.file(), t, ch.rowid, ch.new_row);
  }
  for (const auto& ch : changes) {
    CheckUnique(ctx, t, ch.new_row, ch.rowid);
    CheckForeignKeys(ctx, t, ch.new_row, "UPDATE");
    CheckNotReferenced(ctx, t, ch.old_row, &ch.new_row, "UPDATE");
  }
  ctx.session->rowcount = static_cast<int64_t>(changes.size());
  if (!ctx.session->nocount) ctx.session->sink->RowsAffected(static_cast<int64_t>(changes.size()));
}

void ExecDelete(Context& ctx, VariableTable& vars, const ast::DeleteStmt& s) {
  if (!s.current_of.empty()) throw errors::NotSupported("WHERE CURRENT OF");
  Binder binder(ctx, vars);
  TargetPlan tp;
  BindTarget(binder, s.target, s.from, s.where.get(), &tp);
  const TableDef& t = *tp.target->table;
  int64_t top = -1;
  if (s.top) {
    top = ConvertValue(binder.BindExpr(*s.top, nullptr)->Eval(ctx), SqlType::BigInt()).int_value();
  }
  std::vector<std::pair<int64_t, std::vector<Value>>> rows;
  std::unordered_set<int64_t> seen;
  OpenFrame(ctx, &tp);
  size_t ncols = t.columns.size();
  int first = tp.target->first_slot;
  tp.plan->Open(ctx);
  while ((top < 0 || static_cast<int64_t>(rows.size()) < top) && tp.plan->Next(ctx)) {
    Value* f = ctx.frames[static_cast<size_t>(tp.scope.level)];
    int64_t rowid = f[tp.target->rowid_slot].int_value();
    if (!seen.insert(rowid).second) continue;
    rows.emplace_back(rowid, std::vector<Value>(f + first, f + first + static_cast<int>(ncols)));
  }
  tp.plan->Close(ctx);
  for (const auto& [rowid, row] : rows) DeleteRow(ctx.file(), t, rowid);
  for (const auto& [rowid, row] : rows) CheckNotReferenced(ctx, t, row, nullptr, "DELETE");
  ctx.session->rowcount = static_cast<int64_t>(rows.size());
  if (!ctx.session->nocount) ctx.session->sink->RowsAffected(static_cast<int64_t>(rows.size()));
}

}  // namespace engine
