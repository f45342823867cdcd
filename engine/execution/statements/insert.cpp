// INSERT: VALUES rows, INSERT ... SELECT and DEFAULT VALUES, with identity numbering (explicit
// values under SET IDENTITY_INSERT ON), defaults, the checks of every constraint and OUTPUT; into
// a table, through a view (view_dml.h), or handed to an INSTEAD OF INSERT trigger.
#include "engine/catalog/table_storage.h"
#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/execution/procedural/triggers.h"
#include "engine/execution/statements/dml_common.h"
#include "engine/execution/statements/output.h"
#include "engine/execution/statements/view_dml.h"

namespace engine {

namespace {

class PreparedInsert : public Prepared {
 public:
  void Run(Context& ctx) override;

  const TableDef* table = nullptr;
  std::vector<int> targets;                       // column positions receiving values
  std::vector<std::vector<BoundExprPtr>> values;  // VALUES rows; null = DEFAULT
  std::unique_ptr<RowSource> select;              // INSERT ... SELECT
  bool default_values = false;
  // INSERT ... EXEC: the rows the EXEC's result sets returned, one value per target each.
  const std::vector<std::vector<Value>>* supplied = nullptr;
  bool column_list = false;      // the statement names its columns
  bool identity_listed = false;  // ... the identity column among them
  OutputPlan output;
  // Through a view: how it reaches its base table (`table`), and its WITH CHECK OPTION.
  ViewTarget view;
  ViewCheck check;
  // An INSTEAD OF INSERT trigger runs in place of the statement, over rows of `shape` (the table,
  // or the view's columns); `targets` are then positions in `shape`.
  const ObjectInfo* instead = nullptr;
  TableDef shape;
  bool shape_is_view = false;

 private:
  // The rows of an INSTEAD OF trigger's `inserted`: each source row over every column of `shape`
  // (a table's other columns their defaults, NULL for its identity column and a view's others).
  std::vector<std::vector<Value>> ShapeRows(
      Context& ctx, const std::vector<std::vector<std::optional<Value>>>& rows) const;
};

std::vector<std::vector<Value>> PreparedInsert::ShapeRows(
    Context& ctx, const std::vector<std::vector<std::optional<Value>>>& rows) const {
  const bool is_table = !shape_is_view;
  std::vector<std::vector<Value>> out;
  for (const auto& r : rows) {
    std::vector<Value> full(shape.columns.size());
    std::vector<bool> given(shape.columns.size(), false);
    for (size_t i = 0; i < targets.size() && i < r.size(); ++i) {
      if (!r[i]) continue;
      size_t pos = static_cast<size_t>(targets[i]);
      full[pos] = CoerceForColumn(*r[i], shape.columns[pos]);
      given[pos] = true;
    }
    for (size_t pos = 0; pos < full.size(); ++pos) {
      if (given[pos]) continue;
      const ColumnDef& c = shape.columns[pos];
      full[pos] = is_table && !c.identity ? EvalColumnDefault(ctx, c) : Value::Null(c.type);
    }
    out.push_back(std::move(full));
  }
  return out;
}

void PreparedInsert::Run(Context& ctx) {
  const TableDef& t = *table;
  output.Start();
  // SET IDENTITY_INSERT is read as the statement runs, not when it was prepared.
  if (!instead && t.IdentityPos() >= 0) {
    const bool on = IdentityInsertOn(ctx, t);
    if (identity_listed && !on) throw errors::IdentityInsertOff(t.name);
    if (on && !column_list) throw errors::IdentityInsertNeedsColumnList(SchemaTableName(t));
    if (on && !identity_listed) throw errors::IdentityValueRequired(t.name);
  }
  // Source rows first: each an optional value per target (nullopt = DEFAULT).
  std::vector<std::vector<std::optional<Value>>> rows;
  if (default_values) {
    rows.emplace_back();
  } else if (supplied) {
    for (const auto& r : *supplied) rows.emplace_back(r.begin(), r.end());
  } else if (select) {
    std::vector<Value> row;
    select->Open(ctx);
    while (select->Next(ctx, &row)) rows.emplace_back(row.begin(), row.end());
    select->Close(ctx);
  } else {
    rows.reserve(values.size());
    for (const auto& vrow : values) {
      std::vector<std::optional<Value>> r;
      r.reserve(vrow.size());
      for (const auto& e : vrow) {
        if (e) {
          r.emplace_back(e->Eval(ctx));
        } else {
          r.emplace_back();
        }
      }
      rows.push_back(std::move(r));
    }
  }
  if (instead) {
    std::vector<std::vector<Value>> ins = ShapeRows(ctx, rows);
    const auto n = static_cast<int64_t>(ins.size());
    FireInsteadOf(ctx, *instead, shape, ins, {}, std::vector<bool>(shape.columns.size(), true), n);
    if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
    return;
  }
  std::vector<int64_t> rowids;
  std::vector<std::vector<Value>> inserted = InsertRows(ctx, t, targets, rows, &rowids);
  check.Verify(ctx, rowids);
  for (const auto& row : inserted) output.Collect(ctx, nullptr, &row);
  output.Deliver(ctx);
  const auto n = static_cast<int64_t>(inserted.size());
  ctx.session->rowcount = n;
  if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
  if (HasTriggers(ctx, t, ast::TriggerEvent::kInsert))
    FireTriggers(ctx, t, ast::TriggerEvent::kInsert, inserted, {}, n);
}

}  // namespace

std::unique_ptr<Prepared> PrepareInsert(Context& ctx, VariableTable& vars,
                                        const ast::InsertStmt& s) {
  Binder binder(ctx, vars);
  Binder::CteScope ctes(binder, s.with.get());
  binder.set_max_recursion(s.max_recursion);
  auto p = std::make_unique<PreparedInsert>();
  // A common table expression of the statement's WITH clause is modified as a view is.
  const ast::CommonTableExpr* cte = FindCte(s.with.get(), s.table);
  std::vector<std::string> cte_names;
  const TableDef* t = cte ? nullptr : binder.FindTable(s.table);
  const ObjectInfo* view = t || cte ? nullptr : FindView(ctx, s.table);
  if (!t && !view && !cte) throw errors::InvalidObjectName(s.table.name);
  if (!cte) {
    p->instead =
        InsteadOfTrigger(ctx, t ? t->object_id : view->object_id, ast::TriggerEvent::kInsert);
  }
  if (cte) {
    p->shape = CteShape(binder, *cte, &cte_names);
    p->shape_is_view = true;
    t = &p->shape;
  } else if (view) {
    // The view's columns as a table's; through the view they become its base table's.
    p->shape = ViewShape(ctx, *view);
    p->shape_is_view = true;
    t = &p->shape;
  }
  p->table = t;
  p->column_list = !s.columns.empty();
  p->targets.reserve(t->columns.size());
  if (s.columns.empty()) {
    for (size_t i = 0; i < t->columns.size(); ++i) {
      if (!t->columns[i].identity) p->targets.push_back(static_cast<int>(i));
    }
  } else {
    for (const auto& name : s.columns) {
      int pos = t->ColumnPos(name);
      if (pos < 0) throw errors::InvalidColumnName(name);
      for (int q : p->targets) {
        if (q == pos) {
          throw errors::ColumnNameRepeatedInInsert(t->columns[static_cast<size_t>(pos)].name);
        }
      }
      if (t->columns[static_cast<size_t>(pos)].identity) p->identity_listed = true;
      p->targets.push_back(pos);
    }
  }
  if (p->instead) {
    if (!view) p->shape = *t;
    p->table = &p->shape;
  } else if (view || cte) {
    p->view = view ? ResolveViewTarget(ctx, *view, s.table.name, ViewAction::kInsert, p->targets)
                   : ResolveCteTarget(ctx, *cte, cte_names, ViewAction::kInsert, p->targets);
    t = p->view.table;
    p->table = t;
    std::vector<int> base;
    for (int v : p->targets) {
      int pos = p->view.columns[static_cast<size_t>(v)];
      // Without a column list the identity column takes its next number, as in a table.
      if (s.columns.empty() && t->columns[static_cast<size_t>(pos)].identity) continue;
      if (t->columns[static_cast<size_t>(pos)].identity) p->identity_listed = true;
      base.push_back(pos);
    }
    p->targets = std::move(base);
    p->check.Bind(binder, p->view);
  }
  if (s.default_values) {
    p->default_values = true;
    p->targets.clear();
  } else if (s.select) {
    p->select = binder.BindQuery(*s.select, nullptr);
    if (p->select->columns.size() != p->targets.size()) {
      if (s.columns.empty()) throw errors::ValuesDoNotMatchTable();
      throw errors::InsertSelectColumnMismatch(p->select->columns.size() < p->targets.size());
    }
  } else if (s.exec) {
    // The rows come when the statement runs (RunInsertExecRows).
  } else {
    for (const auto& vrow : s.values) {
      // Without a column list the values must match the table's columns (213); with one, the
      // list (109/110).
      if (vrow.size() != p->targets.size() && s.columns.empty())
        throw errors::ValuesDoNotMatchTable();
      if (vrow.size() > p->targets.size()) throw errors::InsertFewerColumnsThanValues();
      if (vrow.size() < p->targets.size()) throw errors::InsertMoreColumnsThanValues();
    }
    for (const auto& vrow : s.values) {
      std::vector<BoundExprPtr> r;
      r.reserve(vrow.size());
      for (const auto& e : vrow) r.push_back(e ? binder.BindExpr(*e, nullptr) : nullptr);
      p->values.push_back(std::move(r));
    }
  }
  p->output.Bind(binder, s.output, *t, OutputPlan::kInserted, nullptr);
  return p;
}

void RunInsertExecRows(Prepared& insert, Context& ctx,
                       const std::vector<std::vector<Value>>& rows) {
  auto& p = static_cast<PreparedInsert&>(insert);
  for (const auto& r : rows) {
    if (r.size() != p.targets.size()) throw errors::ValuesDoNotMatchTable();
  }
  p.supplied = &rows;
  ScopeExit done([&p] { p.supplied = nullptr; });
  p.Run(ctx);
}

}  // namespace engine
