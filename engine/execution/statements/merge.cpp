// MERGE: the source's rows are joined to the target's as the target was when the statement
// began (through a hash of the target's rows when ON equates an integer column of the target
// with a source value; otherwise every pair is compared); each pair that meets ON takes the first
// WHEN MATCHED clause whose condition holds, each source row that meets no target row the WHEN NOT
// MATCHED [BY TARGET] clause, and each target row that met no source row the first WHEN NOT MATCHED
// BY SOURCE clause. The changes are then made (deletes, updates, inserts) and checked as DELETE,
// UPDATE and INSERT check theirs; the OUTPUT rows go out before the AFTER triggers of each action
// fire.
//
// The target may be a view or a common table expression of the statement's WITH clause, modified
// as UPDATE, INSERT and DELETE modify one (view_dml.h): its rows are read through its query, with
// the base row's id and columns first, and the changes land on its one base table.
#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/execution/procedural/triggers.h"
#include "engine/execution/statements/dml_common.h"
#include "engine/execution/statements/output.h"
#include "engine/execution/statements/referential_actions.h"
#include "engine/execution/statements/view_dml.h"

namespace engine {

namespace {

struct BoundSet {
  int column = -1;
  int variable = -1;
  BoundExprPtr value;  // null: SET column = DEFAULT
};

struct BoundClause {
  ast::MergeWhen when = ast::MergeWhen::kMatched;
  ast::MergeAction action = ast::MergeAction::kUpdate;
  BoundExprPtr condition;  // null: always
  std::vector<BoundSet> sets;
  std::vector<int> targets;          // kInsert: column positions receiving values
  std::vector<BoundExprPtr> values;  // kInsert: one per target; null for DEFAULT
};

// A row to insert, with the statement's frame as it was (OUTPUT may read the source's row).
struct PendingInsert {
  std::vector<std::optional<Value>> values;
  std::vector<Value> frame;
};

class PreparedMerge : public Prepared {
 public:
  void Run(Context& ctx) override;

  const TableDef* table = nullptr;   // the table the changes land on
  const TableDef* target = nullptr;  // the target's rows as the statement reads them
  Scope scope;                       // the source's sources, then the target
  int target_source = -1;
  PlanNodePtr source;
  BoundExprPtr on;
  // When ON holds target_column = key (integer columns and keys, the key not reading the
  // target): only the target rows with that value are compared with each source row.
  int key_column = -1;
  BoundExprPtr key;
  BoundExprPtr top;
  std::vector<BoundClause> clauses;
  bool identity_listed = false;
  OutputPlan output;
  // Through a view or common table expression: how it reaches `table`, its WITH CHECK OPTION, its
  // rows as `target` holds them (the hidden row id and base columns, then its own columns) and its
  // own columns as OUTPUT names them.
  ViewTarget view;
  ViewCheck check;
  std::unique_ptr<RowSource> view_rows;
  TableDef view_rows_def;
  TableDef view_shape;

 private:
  // The base row under a target row.
  std::vector<Value> BaseRow(const std::vector<Value>& row) const;
  // What OUTPUT sees of a target row (`row`, or none for an inserted one) given its base row.
  std::vector<Value> OutputRow(const std::vector<Value>* row, const std::vector<Value>& base) const;
  // The first clause of the kind whose condition holds for the frame's rows, or null.
  const BoundClause* Choose(Context& ctx, ast::MergeWhen when) const;
  // The target's slots of the frame: a row, or NULLs.
  void SetTargetRow(Value* frame, const std::vector<Value>* row, int64_t rowid) const;
  // Applies an UPDATE clause's SET list to a copy of the row.
  std::vector<Value> Updated(Context& ctx, const BoundClause& c,
                             const std::vector<Value>& row) const;
};

const BoundClause* PreparedMerge::Choose(Context& ctx, ast::MergeWhen when) const {
  for (const BoundClause& c : clauses) {
    if (c.when != when) continue;
    if (!c.condition) return &c;
    std::optional<bool> ok = c.condition->Test(ctx);
    if (ok && *ok) return &c;
  }
  return nullptr;
}

std::vector<Value> PreparedMerge::BaseRow(const std::vector<Value>& row) const {
  if (!view_rows) return row;
  return {row.begin() + 1, row.begin() + 1 + static_cast<std::ptrdiff_t>(table->columns.size())};
}

std::vector<Value> PreparedMerge::OutputRow(const std::vector<Value>* row,
                                            const std::vector<Value>& base) const {
  if (!view_rows) return base;
  const size_t hidden = table->columns.size() + 1;
  std::vector<Value> out;
  for (size_t j = 0; j < view.columns.size(); ++j) {
    const int pos = view.columns[j];
    if (pos >= 0) {
      out.push_back(base[static_cast<size_t>(pos)]);
    } else {
      out.push_back(row ? (*row)[hidden + j] : Value::Null(view_shape.columns[j].type));
    }
  }
  return out;
}

void PreparedMerge::SetTargetRow(Value* frame, const std::vector<Value>* row, int64_t rowid) const {
  const ScopeSource& src = scope.sources[static_cast<size_t>(target_source)];
  for (size_t i = 0; i < target->columns.size(); ++i)
    frame[static_cast<size_t>(src.first_slot) + i] =
        row ? (*row)[i] : Value::Null(target->columns[i].type);
  frame[src.rowid_slot] = row ? Value::BigInt(rowid) : Value();
}

std::vector<Value> PreparedMerge::Updated(Context& ctx, const BoundClause& c,
                                          const std::vector<Value>& row) const {
  std::vector<Value> out = row;
  for (const BoundSet& set : c.sets) {
    if (!set.value) {  // SET col = DEFAULT
      const ColumnDef& col = table->columns[static_cast<size_t>(set.column)];
      out[static_cast<size_t>(set.column)] = EvalColumnDefault(ctx, col);
      continue;
    }
    Value v = set.value->Eval(ctx);
    if (set.column >= 0) {
      const ColumnDef& col = table->columns[static_cast<size_t>(set.column)];
      out[static_cast<size_t>(set.column)] = CoerceForColumn(v, col);
    }
    if (set.variable >= 0) {
      Variable& var = (*ctx.vars)[static_cast<size_t>(set.variable)];
      var.value = ConvertValue(v, var.type);
    }
  }
  return out;
}

void PreparedMerge::Run(Context& ctx) {
  const TableDef& t = *table;
  output.Start();
  if (identity_listed && !IdentityInsertOn(ctx, t)) throw errors::IdentityInsertOff(t.name);
  int64_t limit = -1;
  if (top) {
    Value v = top->Eval(ctx);
    if (!v.is_null()) limit = ConvertValue(v, SqlType::BigInt()).int_value();
  }
  // The target as it was when the statement began.
  std::vector<std::pair<int64_t, std::vector<Value>>> rows;
  if (view_rows) {
    std::vector<Value> row;
    view_rows->Open(ctx);
    while (view_rows->Next(ctx, &row)) rows.emplace_back(row[0].int_value(), row);
    view_rows->Close(ctx);
  } else {
    RowReader reader(ctx.file(), t);
    reader.OpenScan();
    int64_t rowid;
    std::vector<Value> values;
    while (reader.Next(&rowid, &values)) rows.emplace_back(rowid, values);
    reader.Close();
  }
  const size_t level = static_cast<size_t>(scope.level);
  if (ctx.frames.size() <= level) ctx.frames.resize(level + 1);
  std::vector<Value> frame(static_cast<size_t>(scope.next_slot), Value());
  ctx.frames[level] = frame.data();

  std::vector<std::vector<Value>> deleted;
  std::vector<int64_t> deleted_ids;
  std::vector<RowChange> updated;
  std::vector<PendingInsert> inserts;
  std::unordered_set<int64_t> matched, acted;
  int64_t taken = 0;
  auto room = [&] { return limit < 0 || taken < limit; };
  // One UPDATE or DELETE of a target row, with the frame holding it (and its source row).
  auto change = [&](const BoundClause& c, int64_t rowid, const std::vector<Value>& row) {
    if (!acted.insert(rowid).second) throw errors::MergeRowMatchedTwice();
    ++taken;
    std::vector<Value> base = BaseRow(row);
    if (c.action == ast::MergeAction::kDelete) {
      const std::vector<Value> old = OutputRow(&row, base);
      output.Collect(ctx, &old, nullptr, "DELETE");
      deleted_ids.push_back(rowid);
      deleted.push_back(std::move(base));
      return;
    }
    RowChange ch;
    ch.rowid = rowid;
    ch.new_row = Updated(ctx, c, base);
    ch.old_row = std::move(base);
    const std::vector<Value> old = OutputRow(&row, ch.old_row);
    const std::vector<Value> now = OutputRow(&row, ch.new_row);
    output.Collect(ctx, &old, &now, "UPDATE");
    updated.push_back(std::move(ch));
  };

  std::unordered_multimap<int64_t, size_t> by_key;
  if (key) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const Value& v = rows[i].second[static_cast<size_t>(key_column)];
      if (!v.is_null()) by_key.emplace(v.int_value(), i);
    }
  }
  std::vector<size_t> candidates;
  source->Open(ctx);
  while (room() && source->Next(ctx)) {
    bool any = false;
    candidates.clear();
    if (key) {
      const Value k = key->Eval(ctx);
      if (!k.is_null()) {
        auto [from, to] = by_key.equal_range(k.int_value());
        for (auto it = from; it != to; ++it) candidates.push_back(it->second);
        std::sort(candidates.begin(), candidates.end());
      }
    } else {
      for (size_t i = 0; i < rows.size(); ++i) candidates.push_back(i);
    }
    for (size_t i : candidates) {
      const auto& [rowid, row] = rows[i];
      SetTargetRow(frame.data(), &row, rowid);
      std::optional<bool> meets = on->Test(ctx);
      if (!meets || !*meets) continue;
      any = true;
      matched.insert(rowid);
      if (!room()) break;
      if (const BoundClause* c = Choose(ctx, ast::MergeWhen::kMatched)) change(*c, rowid, row);
    }
    if (any || !room()) continue;
    SetTargetRow(frame.data(), nullptr, 0);
    const BoundClause* c = Choose(ctx, ast::MergeWhen::kNotMatchedByTarget);
    if (!c) continue;
    ++taken;
    PendingInsert ins;
    for (const auto& e : c->values) {
      if (e) {
        ins.values.emplace_back(e->Eval(ctx));
      } else {
        ins.values.emplace_back();
      }
    }
    ins.frame = frame;
    inserts.push_back(std::move(ins));
  }
  source->Close(ctx);
  const BoundClause* by_target = nullptr;
  for (const BoundClause& c : clauses)
    if (c.when == ast::MergeWhen::kNotMatchedByTarget) by_target = &c;

  // Target rows no source row met: the source's slots hold NULLs.
  bool by_source = false;
  for (const BoundClause& c : clauses)
    by_source = by_source || c.when == ast::MergeWhen::kNotMatchedBySource;
  if (by_source) {
    for (const auto& [rowid, row] : rows) {
      if (!room()) break;
      if (matched.count(rowid) != 0) continue;
      std::fill(frame.begin(), frame.end(), Value());
      SetTargetRow(frame.data(), &row, rowid);
      if (const BoundClause* c = Choose(ctx, ast::MergeWhen::kNotMatchedBySource))
        change(*c, rowid, row);
    }
  }

  // The changes, checked as each kind of statement checks its own.
  for (int64_t rowid : deleted_ids) DeleteRow(ctx.file(), t, rowid);
  for (const auto& ch : updated) {
    CheckNotNull(ctx, t, ch.new_row, "MERGE");
    CheckChecks(ctx, t, ch.new_row, "MERGE");
  }
  StoreUpdatedRows(ctx, t, updated);
  for (const auto& ch : updated) CheckForeignKeys(ctx, t, ch.new_row, "MERGE");
  std::vector<std::vector<Value>> inserted;
  std::vector<int64_t> checked;  // rows WITH CHECK OPTION must still find in the view
  for (const auto& ch : updated) checked.push_back(ch.rowid);
  if (!inserts.empty()) {
    std::vector<std::vector<std::optional<Value>>> values;
    values.reserve(inserts.size());
    for (const auto& ins : inserts) values.push_back(ins.values);
    std::vector<int64_t> ids;
    inserted = InsertRows(ctx, t, by_target->targets, values, &ids);
    checked.insert(checked.end(), ids.begin(), ids.end());
    for (size_t i = 0; i < inserted.size(); ++i) {
      frame = inserts[i].frame;
      ctx.frames[level] = frame.data();
      const std::vector<Value> now = OutputRow(nullptr, inserted[i]);
      output.Collect(ctx, nullptr, &now, "INSERT");
    }
  }
  check.Verify(ctx, checked);
  ReferentialActions actions(ctx, "MERGE");
  actions.RowsDeleted(t, deleted);
  actions.RowsUpdated(t, updated);
  actions.Verify();
  output.Deliver(ctx);
  const auto n = static_cast<int64_t>(deleted.size() + updated.size() + inserted.size());
  ctx.session->rowcount = n;
  if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
  // Triggers may change the schema: the table is looked up again after each.
  const int table_id = t.object_id;
  actions.FireTriggers();
  auto fire = [&](ast::TriggerEvent event, const std::vector<std::vector<Value>>& ins,
                  const std::vector<std::vector<Value>>& del, size_t count) {
    const TableDef* own = ctx.catalog().TableById(table_id);
    if (count > 0 && own && HasTriggers(ctx, *own, event))
      FireTriggers(ctx, *own, event, ins, del, static_cast<int64_t>(count));
  };
  fire(ast::TriggerEvent::kInsert, inserted, {}, inserted.size());
  std::vector<std::vector<Value>> old_rows, new_rows;
  for (auto& ch : updated) {
    old_rows.push_back(std::move(ch.old_row));
    new_rows.push_back(std::move(ch.new_row));
  }
  fire(ast::TriggerEvent::kUpdate, new_rows, old_rows, new_rows.size());
  fire(ast::TriggerEvent::kDelete, {}, deleted, deleted.size());
}

bool IsIntegerType(const SqlType& t) {
  return t.id == TypeId::kTinyInt || t.id == TypeId::kSmallInt || t.id == TypeId::kInt ||
         t.id == TypeId::kBigInt;
}

// The target column `e` names as target.col (or alias.col), or -1.
int TargetColumn(const ast::Expr& e, const TableDef& t, const std::string& exposed) {
  if (e.kind() != ast::ExprKind::kColumn) return -1;
  const auto& parts = e.As<ast::ColumnRef>().parts;
  if (parts.size() != 2 || CompareText(parts[0], exposed) != 0) return -1;
  return t.ColumnPos(parts[1]);
}

// Whether `e` surely does not read the target: a variable, a constant, or a column qualified by
// another name.
bool ReadsSourceOnly(const ast::Expr& e, const std::string& exposed) {
  if (e.kind() == ast::ExprKind::kVariable || e.kind() == ast::ExprKind::kLiteral) return true;
  if (e.kind() != ast::ExprKind::kColumn) return false;
  const auto& parts = e.As<ast::ColumnRef>().parts;
  return parts.size() == 2 && CompareText(parts[0], exposed) != 0;
}

// Looks in ON's AND-ed terms for target_column = key (either way round) over integers.
void FindKey(Binder& binder, const ast::Expr& on, const TableDef& t, const std::string& exposed,
             PreparedMerge* p) {
  if (p->key) return;
  if (on.kind() != ast::ExprKind::kBinary) return;
  const auto& b = on.As<ast::BinaryExpr>();
  if (b.op == ast::BinaryOp::kAnd) {
    FindKey(binder, *b.left, t, exposed, p);
    FindKey(binder, *b.right, t, exposed, p);
    return;
  }
  if (b.op != ast::BinaryOp::kEq) return;
  for (int side = 0; side < 2; ++side) {
    const ast::Expr& column = side == 0 ? *b.left : *b.right;
    const ast::Expr& other = side == 0 ? *b.right : *b.left;
    const int pos = TargetColumn(column, t, exposed);
    if (pos < 0 || !IsIntegerType(t.columns[static_cast<size_t>(pos)].type)) continue;
    if (!ReadsSourceOnly(other, exposed)) continue;
    BoundExprPtr key = binder.BindExpr(other, &p->scope);
    if (!IsIntegerType(key->type)) continue;
    p->key_column = pos;
    p->key = std::move(key);
    return;
  }
}

// The column positions and values of an INSERT clause, checked as INSERT checks its own.
void BindInsert(Binder& binder, const ast::MergeClause& c, const TableDef& t, Scope* scope,
                BoundClause* out, bool* identity_listed) {
  if (c.default_values) return;
  if (c.columns.empty()) {
    for (size_t i = 0; i < t.columns.size(); ++i)
      if (!t.columns[i].identity) out->targets.push_back(static_cast<int>(i));
  } else {
    for (const std::string& name : c.columns) {
      const int pos = t.ColumnPos(name);
      if (pos < 0) throw errors::InvalidColumnName(name);
      for (int q : out->targets)
        if (q == pos)
          throw errors::ColumnNameRepeatedInInsert(t.columns[static_cast<size_t>(pos)].name);
      if (t.columns[static_cast<size_t>(pos)].identity) *identity_listed = true;
      out->targets.push_back(pos);
    }
  }
  if (c.values.size() != out->targets.size() && c.columns.empty())
    throw errors::ValuesDoNotMatchTable();
  if (c.values.size() > out->targets.size()) throw errors::InsertFewerColumnsThanValues();
  if (c.values.size() < out->targets.size()) throw errors::InsertMoreColumnsThanValues();
  for (const auto& e : c.values) out->values.push_back(e ? binder.BindExpr(*e, scope) : nullptr);
}

// A target that is a view, or a common table expression of the statement's WITH clause: the one
// base table every clause's change lands on (4405 when they would land on several, as for a view
// of several tables that DELETE needs), and its rows read through its query.
void BindViewTarget(Binder& binder, const ast::MergeStmt& s, const ast::CommonTableExpr* cte,
                    PreparedMerge* p) {
  Context& ctx = binder.ctx();
  const ObjectInfo* view = cte ? nullptr : FindView(ctx, s.target);
  if (!view && !cte) throw errors::InvalidObjectName(s.target.name);
  std::vector<std::string> names;
  if (view) {
    p->view_shape = ViewShape(ctx, *view);
    for (const ColumnDef& c : p->view_shape.columns) names.push_back(c.name);
  } else {
    p->view_shape = CteShape(binder, *cte, &names);
  }
  auto position = [&](const std::string& column) {
    const int j = p->view_shape.ColumnPos(column);
    if (j < 0) throw errors::InvalidColumnName(column);
    return j;
  };
  // Each kind of change the clauses make, with the view's columns it writes.
  std::vector<std::pair<ViewAction, std::vector<int>>> actions;
  for (const ast::MergeClause& c : s.clauses) {
    std::vector<int> written;
    ViewAction action = ViewAction::kUpdate;
    if (c.action == ast::MergeAction::kDelete) {
      action = ViewAction::kDelete;
    } else if (c.action == ast::MergeAction::kUpdate) {
      for (const ast::SetClause& sc : c.sets)
        if (!sc.column.empty()) written.push_back(position(sc.column.back()));
    } else {
      action = ViewAction::kInsert;
      if (c.columns.empty()) {
        for (size_t j = 0; j < names.size(); ++j) written.push_back(static_cast<int>(j));
      } else {
        for (const std::string& column : c.columns) written.push_back(position(column));
      }
    }
    actions.emplace_back(action, std::move(written));
  }
  for (const auto& [action, written] : actions) {
    // An INSTEAD OF trigger on the view would take the place of the change; this MERGE does not
    // fire one, so it refuses rather than change the base table behind the trigger's back.
    const ast::TriggerEvent event = action == ViewAction::kInsert   ? ast::TriggerEvent::kInsert
                                    : action == ViewAction::kDelete ? ast::TriggerEvent::kDelete
                                                                    : ast::TriggerEvent::kUpdate;
    if (view && InsteadOfTrigger(ctx, view->object_id, event)) {
      throw errors::NotSupported("MERGE into a view that has an INSTEAD OF trigger");
    }
    ViewTarget target = view ? ResolveViewTarget(ctx, *view, s.target.name, action, written)
                             : ResolveCteTarget(ctx, *cte, names, action, written);
    if (p->view.table && p->view.table->object_id != target.table->object_id) {
      throw errors::ViewMultipleBaseTables(s.target.name);
    }
    if (!p->view.table || target.check) p->view = std::move(target);
  }
  if (!p->view.table) {
    // A MERGE whose clauses change nothing still reads the rows through the view.
    p->view = view ? ResolveViewTarget(ctx, *view, s.target.name, ViewAction::kUpdate, {})
                   : ResolveCteTarget(ctx, *cte, names, ViewAction::kUpdate, {});
  }
  p->table = p->view.table;
  {
    Binder::CteScope own(binder, nullptr, /*hide_outer=*/p->view.is_view);
    p->view_rows = binder.BindQuery(*p->view.query, nullptr);
  }
  p->view_rows_def.name = p->view_shape.name;
  for (size_t i = 0; i < p->view.names.size() && i < p->view_rows->columns.size(); ++i) {
    ColumnDef c;
    c.column_id = static_cast<int>(i) + 1;
    c.name = p->view.names[i];
    c.type = p->view_rows->columns[i].type;
    p->view_rows_def.columns.push_back(std::move(c));
  }
  p->check.Bind(binder, p->view);
}

}  // namespace

std::unique_ptr<Prepared> PrepareMerge(Context& ctx, VariableTable& vars, const ast::MergeStmt& s) {
  Binder binder(ctx, vars);
  Binder::CteScope ctes(binder, s.with.get());
  binder.set_max_recursion(s.max_recursion);
  auto p = std::make_unique<PreparedMerge>();
  const ast::CommonTableExpr* cte = FindCte(s.with.get(), s.target);
  p->table = cte ? nullptr : binder.FindTable(s.target);
  if (!p->table) BindViewTarget(binder, s, cte, p.get());
  p->target = p->view_rows ? &p->view_rows_def : p->table;
  const TableDef& t = *p->table;
  // Columns the clauses name: the target's own (a view's columns), each mapped to `t`'s.
  auto column_of = [&](const std::string& column) {
    if (!p->view_rows) return t.ColumnPos(column);
    const int j = p->view_shape.ColumnPos(column);
    return j < 0 ? -1 : p->view.columns[static_cast<size_t>(j)];
  };
  p->scope.level = binder.NewLevel();
  p->source = binder.BindFromSource(*s.source, &p->scope);
  const std::string& name = s.alias.empty() ? s.target.name : s.alias;
  binder.AddTableSource(&p->scope, p->target, name, !s.alias.empty());
  p->target_source = static_cast<int>(p->scope.sources.size()) - 1;
  p->on = binder.BindPredicate(*s.on, &p->scope);
  FindKey(binder, *s.on, *p->target, name, p.get());
  if (s.top) p->top = binder.BindExpr(*s.top, nullptr);
  for (const ast::MergeClause& c : s.clauses) {
    BoundClause b;
    b.when = c.when;
    b.action = c.action;
    if (c.condition) b.condition = binder.BindPredicate(*c.condition, &p->scope);
    for (const ast::SetClause& sc : c.sets) {
      BoundSet set;
      if (!sc.column.empty()) {
        set.column = column_of(sc.column.back());
        if (set.column < 0) throw errors::InvalidColumnName(sc.column.back());
        if (t.columns[static_cast<size_t>(set.column)].identity)
          throw errors::CannotUpdateIdentity(t.columns[static_cast<size_t>(set.column)].name);
      }
      if (!sc.variable.empty()) {
        set.variable = vars.Find(sc.variable);
        if (set.variable < 0) throw errors::MustDeclareScalarVariable(sc.variable);
      }
      set.value = BindSetValue(binder, sc, &p->scope);
      b.sets.push_back(std::move(set));
    }
    if (c.action == ast::MergeAction::kInsert) {
      BindInsert(binder, c, p->view_rows ? p->view_shape : t, &p->scope, &b, &p->identity_listed);
      if (p->view_rows) {
        // The view's columns become its base table's; without a column list the identity column
        // takes its next number, as in a table.
        std::vector<int> base;
        std::vector<BoundExprPtr> values;
        for (size_t i = 0; i < b.targets.size(); ++i) {
          const int pos = p->view.columns[static_cast<size_t>(b.targets[i])];
          const ColumnDef& col = t.columns[static_cast<size_t>(pos)];
          if (c.columns.empty() && col.identity) continue;
          if (col.identity) p->identity_listed = true;
          base.push_back(pos);
          values.push_back(std::move(b.values[i]));
        }
        b.targets = std::move(base);
        b.values = std::move(values);
      }
    }
    p->clauses.push_back(std::move(b));
  }
  p->output.Bind(binder, s.output, p->view_rows ? p->view_shape : t, OutputPlan::kMerge, &p->scope);
  return p;
}

}  // namespace engine
