#include "engine/execution/statements/output.h"

#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/triggers.h"
#include "engine/execution/statements/dml_common.h"

namespace engine {

namespace {

ScopeSource RowsSource(const TableDef& t, const char* name, int first_slot) {
  ScopeSource src;
  src.name = name;
  src.has_alias = true;
  for (const auto& c : t.columns) {
    src.column_names.push_back(c.name);
    src.column_types.push_back(c.type);
  }
  src.first_slot = first_slot;
  return src;
}

// Whether the table has enabled triggers for the statement's events.
bool TriggersFor(Context& ctx, const TableDef& t, OutputPlan::Rows rows) {
  switch (rows) {
    case OutputPlan::kInserted:
      return HasTriggers(ctx, t, ast::TriggerEvent::kInsert);
    case OutputPlan::kDeleted:
      return HasTriggers(ctx, t, ast::TriggerEvent::kDelete);
    case OutputPlan::kDeletedAndInserted:
      return HasTriggers(ctx, t, ast::TriggerEvent::kUpdate);
    case OutputPlan::kMerge:
      break;
  }
  return HasTriggers(ctx, t, ast::TriggerEvent::kInsert) ||
         HasTriggers(ctx, t, ast::TriggerEvent::kUpdate) ||
         HasTriggers(ctx, t, ast::TriggerEvent::kDelete);
}

const SqlType kActionType = SqlType::NVarChar(10);

}  // namespace

void OutputPlan::Bind(Binder& binder, const std::vector<ast::OutputClause>& clauses,
                      const TableDef& target, Rows rows, Scope* from) {
  if (clauses.empty()) return;
  width_ = target.columns.size();
  scope_.parent = from;
  scope_.level = binder.NewLevel();
  const int n = static_cast<int>(width_);
  if (rows != kInserted) {
    deleted_slot_ = scope_.next_slot;
    scope_.sources.push_back(RowsSource(target, "deleted", deleted_slot_));
    scope_.next_slot += n;
  }
  if (rows != kDeleted) {
    inserted_slot_ = scope_.next_slot;
    scope_.sources.push_back(RowsSource(target, "inserted", inserted_slot_));
    scope_.next_slot += n;
  }
  if (rows == kMerge) {
    // $action reads as a column of a source no qualifier names.
    ScopeSource action;
    action.has_alias = true;
    action.column_names.push_back("$action");
    action.column_types.push_back(kActionType);
    action.first_slot = action_slot_ = scope_.next_slot++;
    scope_.sources.push_back(std::move(action));
  }
  for (const ast::OutputClause& oc : clauses) {
    Clause c;
    for (const ast::SelectItem& item : oc.items) {
      if (item.expr->kind() != ast::ExprKind::kStar) {
        c.exprs.push_back(binder.BindExpr(*item.expr, &scope_));
        std::string name = item.alias;
        if (name.empty() && item.expr->kind() == ast::ExprKind::kColumn)
          name = item.expr->As<ast::ColumnRef>().column();
        c.columns.push_back({name, c.exprs.back()->type});
        continue;
      }
      // inserted.*, deleted.*, or a FROM table's *: each of its columns.
      const auto& qualifier = item.expr->As<ast::StarExpr>().qualifier;
      if (qualifier.empty()) throw errors::NotSupported("OUTPUT *");
      const ScopeSource* src = nullptr;
      for (Scope* s = &scope_; s && !src; s = s->parent) {
        for (const auto& candidate : s->sources)
          if (!src && CompareText(candidate.name, qualifier.back()) == 0) src = &candidate;
      }
      if (!src) throw errors::MultiPartNotBound(qualifier.back() + ".*");
      for (const std::string& name : src->column_names) {
        auto ref = std::make_unique<ast::ColumnRef>();
        ref->parts = {src->name, name};
        c.exprs.push_back(binder.BindExpr(*ref, &scope_));
        c.columns.push_back({name, c.exprs.back()->type});
      }
    }
    if (oc.into.empty()) {
      if (TriggersFor(binder.ctx(), target, rows)) throw errors::OutputWithTriggers(target.name);
    } else {
      c.into = binder.FindTable(oc.into);
      if (!c.into) throw errors::InvalidObjectName(oc.into.name);
      if (oc.into_columns.empty()) {
        for (size_t i = 0; i < c.into->columns.size(); ++i)
          if (!c.into->columns[i].identity) c.into_targets.push_back(static_cast<int>(i));
        if (c.into_targets.size() != c.exprs.size()) throw errors::ValuesDoNotMatchTable();
      } else {
        for (const std::string& name : oc.into_columns) {
          int pos = c.into->ColumnPos(name);
          if (pos < 0) throw errors::InvalidColumnName(name);
          if (c.into->columns[static_cast<size_t>(pos)].identity)
            throw errors::IdentityInsertOff(c.into->name);
          c.into_targets.push_back(pos);
        }
        if (c.exprs.size() > c.into_targets.size()) throw errors::InsertFewerColumnsThanValues();
        if (c.exprs.size() < c.into_targets.size()) throw errors::InsertMoreColumnsThanValues();
      }
    }
    clauses_.push_back(std::move(c));
  }
}

void OutputPlan::Collect(Context& ctx, const std::vector<Value>* deleted,
                         const std::vector<Value>* inserted, const char* action) {
  if (clauses_.empty()) return;
  frame_.assign(static_cast<size_t>(scope_.next_slot), Value());
  if (action && action_slot_ >= 0)
    frame_[static_cast<size_t>(action_slot_)] = Value::String(action, kActionType);
  if (deleted && deleted_slot_ >= 0)
    std::copy(deleted->begin(), deleted->end(), frame_.begin() + deleted_slot_);
  if (inserted && inserted_slot_ >= 0)
    std::copy(inserted->begin(), inserted->end(), frame_.begin() + inserted_slot_);
  const size_t level = static_cast<size_t>(scope_.level);
  if (ctx.frames.size() <= level) ctx.frames.resize(level + 1);
  Value* saved = ctx.frames[level];
  ctx.frames[level] = frame_.data();
  for (Clause& c : clauses_) {
    std::vector<Value> row;
    row.reserve(c.exprs.size());
    for (const auto& e : c.exprs) row.push_back(e->Eval(ctx));
    c.rows.push_back(std::move(row));
  }
  ctx.frames[level] = saved;
}

void OutputPlan::Deliver(Context& ctx) {
  for (Clause& c : clauses_) {
    std::vector<std::vector<Value>> rows = std::move(c.rows);
    c.rows.clear();
    if (!c.into) {
      ResultSink& sink = *ctx.session->sink;
      sink.BeginResultSet(c.columns);
      for (const auto& row : rows) sink.Row(row);
      sink.EndResultSet();
      continue;
    }
    std::vector<std::vector<std::optional<Value>>> values;
    for (auto& row : rows) values.emplace_back(row.begin(), row.end());
    InsertRows(ctx, *c.into, c.into_targets, values);
  }
}

}  // namespace engine
