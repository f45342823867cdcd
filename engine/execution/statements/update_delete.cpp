// UPDATE and DELETE: the target rows are found first (through the FROM clause when there is one),
// then changed, then checked, so a statement sees the table as it was when it began. The target
// may be a view or common table expression (view_dml.h), or have an INSTEAD OF trigger that runs
// in place of the change.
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
#include "engine/execution/statements/view_dml.h"

namespace engine {

namespace {

// What an UPDATE or DELETE changes and how its rows are found: a table; a view or common table
// expression, through to its base table (view_dml.h); or, with an INSTEAD OF trigger, the table's
// or view's rows handed to the trigger.
struct TargetPlan {
  Scope scope;
  PlanNodePtr plan;
  std::vector<Value> frame;
  BoundExprPtr top;
  const TableDef* table = nullptr;  // the rows changed: a table, a view's base table, or `shape`
  int rowid_slot = -1;              // the row's id in the frame; -1 for a view's own rows
  int row_slot = 0;                 // the first of the row's columns in the frame
  // Through a view or common table expression: its columns, the base table's, WITH CHECK OPTION.
  ViewTarget view;
  ViewCheck check;
  const ObjectInfo* instead = nullptr;  // the INSTEAD OF trigger run in place of the statement
  TableDef shape;                       // a view's columns as a table's, for that trigger
  // WHERE CURRENT OF: the cursor whose current row is the one target row, and the columns the
  // UPDATE sets.
  std::string current_of;
  std::vector<std::string> current_of_columns;

  // The position in `table` of the column the statement names; 207 when there is none.
  int ColumnPos(const std::string& name) const {
    if (!view.table) {
      int pos = table->ColumnPos(name);
      if (pos < 0) throw errors::InvalidColumnName(name);
      return pos;
    }
    const size_t hidden = table->columns.size() + 1;
    for (size_t i = hidden; i < view.names.size(); ++i) {
      if (CompareText(view.names[i], name) == 0) return view.columns[i - hidden];
    }
    throw errors::InvalidColumnName(name);
  }
};

// Positions of `columns` among `names`; 207 for a name not there.
std::vector<int> Positions(const std::vector<std::string>& names,
                           const std::vector<std::string>& columns) {
  std::vector<int> out;
  for (const auto& c : columns) {
    int k = -1;
    for (size_t i = 0; i < names.size() && k < 0; ++i) {
      if (CompareText(names[i], c) == 0) k = static_cast<int>(i);
    }
    if (k < 0) throw errors::InvalidColumnName(c);
    out.push_back(k);
  }
  return out;
}

// Binds the statement's FROM clause (or its target alone) into the plan's scope.
void BindRows(Binder& binder, const ast::ObjectName& target,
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
}

// The source of the scope the target names: by its exposed name, or a table by its own name
// while FROM gives it an alias. -1 when none.
int FindTargetSource(const Scope& scope, const ast::ObjectName& target, bool table_only) {
  const auto& sources = scope.sources;
  for (size_t i = 0; i < sources.size(); ++i) {
    if ((sources[i].table || !table_only) && CompareText(sources[i].name, target.name) == 0) {
      return static_cast<int>(i);
    }
  }
  for (size_t i = 0; i < sources.size(); ++i) {
    if (sources[i].table && CompareText(sources[i].table->name, target.name) == 0) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void BindTarget(Binder& binder, ast::TriggerEvent event, const ast::ObjectName& target,
                const std::vector<ast::TableRefPtr>& from, const ast::Expr* where,
                const ast::Expr* top, const ast::WithClause* with,
                const std::vector<std::string>& set_columns, TargetPlan* tp) {
  Context& ctx = binder.ctx();
  const ViewAction action =
      event == ast::TriggerEvent::kDelete ? ViewAction::kDelete : ViewAction::kUpdate;
  const ast::CommonTableExpr* cte = FindCte(with, target);
  const ObjectInfo* view = cte || binder.FindTable(target) ? nullptr : FindView(ctx, target);
  if (view) tp->instead = InsteadOfTrigger(ctx, view->object_id, event);
  if (view && tp->instead) {
    // The view's own rows, for its INSTEAD OF trigger.
    if (!from.empty()) {
      if (event == ast::TriggerEvent::kDelete) throw errors::ViewInsteadOfDeleteFrom(target.name);
      throw errors::ViewInsteadOfUpdateFrom(target.name);
    }
    tp->shape = ViewShape(ctx, *view);
    tp->table = &tp->shape;
    BindRows(binder, target, from, where, tp);
    tp->row_slot = tp->scope.sources.at(0).first_slot;
  } else if (view || cte) {
    if (view) {
      std::vector<int> modified = Positions(ViewColumnList(ctx, *view), set_columns);
      tp->view = ResolveViewTarget(ctx, *view, target.name, action, modified);
    } else {
      Binder::CteSource rows;
      binder.BindCte(cte->name, &rows);
      tp->view =
          ResolveCteTarget(ctx, *cte, rows.names, action, Positions(rows.names, set_columns));
    }
    binder.SetModifiedSource({target.name, tp->view.query.get(), tp->view.names, tp->view.is_view});
    BindRows(binder, target, from, where, tp);
    const int k = binder.modified_source_index();
    if (k < 0) throw errors::InvalidObjectName(target.name);
    const ScopeSource& src = tp->scope.sources[static_cast<size_t>(k)];
    tp->table = tp->view.table;
    tp->rowid_slot = src.first_slot;
    tp->row_slot = src.first_slot + 1;
    tp->check.Bind(binder, tp->view);
  } else {
    BindRows(binder, target, from, where, tp);
    const int k = FindTargetSource(tp->scope, target, true);
    if (k < 0) throw errors::InvalidObjectName(target.name);
    auto& src = tp->scope.sources[static_cast<size_t>(k)];
    tp->table = src.table;
    tp->rowid_slot = src.rowid_slot;
    tp->row_slot = src.first_slot;
    // The statement keeps the target's whole row (old and new values).
    if (src.used) src.used->assign(src.used->size(), true);
    tp->instead = InsteadOfTrigger(ctx, tp->table->object_id, event);
  }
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
// statement's frame still holds the row: `fn` gets its row id (0 for a view's own rows) and a
// copy of its values.
void ForEachTargetRow(Context& ctx, TargetPlan& tp,
                      const std::function<void(int64_t, std::vector<Value>)>& fn) {
  int64_t top = TopLimit(ctx, tp);
  int64_t taken = 0;
  std::unordered_set<int64_t> seen;
  std::optional<int64_t> only;
  if (!tp.current_of.empty()) {
    only = PositionedRow(ctx, tp.current_of, *tp.table, tp.current_of_columns);
  }
  OpenFrame(ctx, &tp);
  tp.plan->Open(ctx);
  while ((top < 0 || taken < top) && tp.plan->Next(ctx)) {
    Value* f = ctx.frames[static_cast<size_t>(tp.scope.level)];
    if (f == nullptr) break;  // OpenFrame set it; never null while the plan runs
    int64_t rowid = 0;
    if (tp.rowid_slot >= 0) {
      rowid = f[tp.rowid_slot].int_value();
      if (only && rowid != *only) continue;
      if (!seen.insert(rowid).second) continue;
    }
    ++taken;
    const Value* first = f + tp.row_slot;
    fn(rowid, std::vector<Value>(first, first + tp.table->columns.size()));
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

 private:
  // Per column of the target: whether a SET writes it.
  std::vector<bool> Updated() const {
    std::vector<bool> updated(tp.table->columns.size(), false);
    for (const auto& set : sets) {
      if (set.column >= 0) updated[static_cast<size_t>(set.column)] = true;
    }
    return updated;
  }
};

void PreparedUpdate::Run(Context& ctx) {
  const TableDef& t = *tp.table;
  output.Start();
  std::vector<RowChange> changes;
  ForEachTargetRow(ctx, tp, [&](int64_t rowid, std::vector<Value> row) {
    RowChange ch;
    ch.rowid = rowid;
    ch.old_row = std::move(row);
    ch.new_row = ch.old_row;
    for (const auto& set : sets) {
      if (!set.value) {  // SET col = DEFAULT
        const ColumnDef& col = t.columns[static_cast<size_t>(set.column)];
        ch.new_row[static_cast<size_t>(set.column)] = EvalColumnDefault(ctx, col);
        continue;
      }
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
    if (!tp.instead) output.Collect(ctx, &ch.old_row, &ch.new_row);
    changes.push_back(std::move(ch));
  });
  const int64_t n = static_cast<int64_t>(changes.size());
  const bool count = !ctx.session->options.Has(SessionOptions::kNoCount);
  if (tp.instead) {
    std::vector<std::vector<Value>> ins, del;
    for (auto& ch : changes) {
      del.push_back(std::move(ch.old_row));
      ins.push_back(std::move(ch.new_row));
    }
    FireInsteadOf(ctx, *tp.instead, t, ins, del, Updated(), n);
    if (count) ctx.session->sink->RowsAffected(n);
    return;
  }
  for (const auto& ch : changes) {
    CheckNotNull(ctx, t, ch.new_row, "UPDATE");
    CheckChecks(ctx, t, ch.new_row, "UPDATE");
  }
  StoreUpdatedRows(ctx, t, changes);
  if (tp.check.active()) {
    std::vector<int64_t> rowids;
    for (const auto& ch : changes) rowids.push_back(ch.rowid);
    tp.check.Verify(ctx, rowids);
  }
  if (!tp.current_of.empty() && !changes.empty()) {
    PositionedRowMoved(ctx, tp.current_of, changes[0].rowid);
  }
  for (const auto& ch : changes) CheckForeignKeys(ctx, t, ch.new_row, "UPDATE");
  ReferentialActions actions(ctx, "UPDATE");
  actions.RowsUpdated(t, changes);
  actions.Verify();
  output.Deliver(ctx);
  ctx.session->rowcount = n;
  if (count) ctx.session->sink->RowsAffected(n);
  // The triggers of the tables the actions reached may change the schema: the table is looked up
  // again after them.
  const int table_id = t.object_id;
  const std::vector<bool> updated = Updated();
  actions.FireTriggers();
  const TableDef* own = ctx.catalog().TableById(table_id);
  if (own && HasTriggers(ctx, *own, ast::TriggerEvent::kUpdate)) {
    std::vector<std::vector<Value>> ins, del;
    for (auto& ch : changes) {
      del.push_back(std::move(ch.old_row));
      ins.push_back(std::move(ch.new_row));
    }
    FireTriggers(ctx, *own, ast::TriggerEvent::kUpdate, ins, del, n, &updated);
  }
}

class PreparedDelete : public Prepared {
 public:
  void Run(Context& ctx) override;
  TargetPlan tp;
  OutputPlan output;
};

void PreparedDelete::Run(Context& ctx) {
  const TableDef& t = *tp.table;
  output.Start();
  std::vector<std::pair<int64_t, std::vector<Value>>> rows;
  ForEachTargetRow(ctx, tp, [&](int64_t rowid, std::vector<Value> row) {
    if (!tp.instead) output.Collect(ctx, &row, nullptr);
    rows.emplace_back(rowid, std::move(row));
  });
  std::vector<std::vector<Value>> del;
  del.reserve(rows.size());
  const int64_t n = static_cast<int64_t>(rows.size());
  const bool count = !ctx.session->options.Has(SessionOptions::kNoCount);
  if (tp.instead) {
    for (auto& r : rows) del.push_back(std::move(r.second));
    FireInsteadOf(ctx, *tp.instead, t, {}, del, std::vector<bool>(t.columns.size(), false), n);
    if (count) ctx.session->sink->RowsAffected(n);
    return;
  }
  for (auto& [rowid, row] : rows) {
    DeleteRow(ctx.file(), t, rowid);
    del.push_back(std::move(row));
  }
  if (!tp.current_of.empty() && !del.empty()) PositionedRowMoved(ctx, tp.current_of, -1);
  ReferentialActions actions(ctx, "DELETE");
  actions.RowsDeleted(t, del);
  actions.Verify();
  output.Deliver(ctx);
  ctx.session->rowcount = n;
  if (count) ctx.session->sink->RowsAffected(n);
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
  std::vector<std::string> set_columns;
  for (const auto& c : s.sets) {
    if (!c.column.empty()) set_columns.push_back(c.column.back());
  }
  BindTarget(binder, ast::TriggerEvent::kUpdate, s.target, s.from, s.where.get(), s.top.get(),
             s.with.get(), set_columns, &p->tp);
  p->tp.current_of = s.current_of;
  p->tp.current_of_columns = set_columns;
  const TableDef& t = *p->tp.table;
  for (const auto& c : s.sets) {
    PreparedUpdate::Set set;
    if (!c.column.empty()) {
      set.column = p->tp.ColumnPos(c.column.back());
      if (t.columns[static_cast<size_t>(set.column)].identity) {
        throw errors::CannotUpdateIdentity(t.columns[static_cast<size_t>(set.column)].name);
      }
    }
    if (!c.variable.empty()) {
      set.variable = vars.Find(c.variable);
      if (set.variable < 0) throw errors::MustDeclareScalarVariable(c.variable);
    }
    set.value = BindSetValue(binder, c, &p->tp.scope);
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
  BindTarget(binder, ast::TriggerEvent::kDelete, s.target, s.from, s.where.get(), s.top.get(),
             s.with.get(), {}, &p->tp);
  p->tp.current_of = s.current_of;
  p->output.Bind(binder, s.output, *p->tp.table, OutputPlan::kDeleted, &p->tp.scope);
  return p;
}

}  // namespace engine
