// INSERT: VALUES rows, INSERT ... SELECT and DEFAULT VALUES, with identity numbering, defaults and
// the checks of every constraint.
#include "engine/catalog/table_storage.h"
#include "engine/execution/dml_common.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/interpreter.h"

namespace engine {

void ExecInsert(Context& ctx, VariableTable& vars, const ast::InsertStmt& s) {
  Binder binder(ctx, vars);
  const TableDef* t = binder.FindTable(s.table);
  if (!t) throw errors::InvalidObjectName(s.table.name);
  // Target columns.
  std::vector<int> targets;
  if (s.columns.empty()) {
    for (size_t i = 0; i < t->columns.size(); ++i) {
      if (!t->columns[i].identity) targets.push_back(static_cast<int>(i));
    }
  } else {
    for (const auto& name : s.columns) {
      int pos = t->ColumnPos(name);
      if (pos < 0) throw errors::InvalidColumnName(name);
      for (int p : targets) {
        if (p == pos)
          throw errors::ColumnNameRepeatedInInsert(t->columns[static_cast<size_t>(pos)].name);
      }
      if (t->columns[static_cast<size_t>(pos)].identity) throw errors::IdentityInsertOff(t->name);
      targets.push_back(pos);
    }
  }
  // Source rows: each an optional value per target (nullopt = DEFAULT).
  std::vector<std::vector<std::optional<Value>>> rows;
  if (s.default_values) {
    rows.emplace_back();
    targets.clear();
  } else if (s.select) {
    std::unique_ptr<RowSource> src = binder.BindQuery(*s.select, nullptr);
    if (src->columns.size() != targets.size()) {
      throw errors::InsertSelectColumnMismatch(src->columns.size() < targets.size());
    }
    std::vector<Value> row;
    src->Open(ctx);
    while (src->Next(ctx, &row)) {
      std::vector<std::optional<Value>> r(row.begin(), row.end());
      rows.push_back(std::move(r));
    }
    src->Close(ctx);
  } else if (s.exec) {
    throw errors::NotSupported("INSERT ... EXEC");
  } else {
    for (const auto& vrow : s.values) {
      if (vrow.size() > targets.size()) throw errors::InsertFewerColumnsThanValues();
      if (vrow.size() < targets.size()) throw errors::InsertMoreColumnsThanValues();
    }
    for (const auto& vrow : s.values) {
      std::vector<std::optional<Value>> r;
      for (const auto& e : vrow) {
        if (!e) {
          r.emplace_back();
        } else {
          BoundExprPtr b = binder.BindExpr(*e, nullptr);
          r.emplace_back(b->Eval(ctx));
        }
      }
      rows.push_back(std::move(r));
    }
  }
  // Insert.
  int identity_pos = t->IdentityPos();
  int64_t n = 0;
  std::vector<Value> full(t->columns.size());
  for (auto& r : rows) {
    std::vector<bool> given(t->columns.size(), false);
    for (size_t i = 0; i < targets.size(); ++i) {
      size_t pos = static_cast<size_t>(targets[i]);
      if (!r[i]) continue;
      full[pos] = CoerceForColumn(*r[i], t->columns[pos]);
      given[pos] = true;
    }
    for (size_t pos = 0; pos < t->columns.size(); ++pos) {
      if (given[pos]) continue;
      const ColumnDef& c = t->columns[pos];
      if (static_cast<int>(pos) == identity_pos) {
        full[pos] = ConvertValue(Value::BigInt(ctx.catalog().NextIdentity(*t)), c.type);
      } else {
        full[pos] = EvalColumnDefault(ctx, c);
      }
    }
    CheckNotNull(ctx, *t, full, "INSERT");
    CheckForeignKeys(ctx, *t, full, "INSERT");
    int64_t rowid = InsertRow(ctx.file(), *t, full);
    CheckUnique(ctx, *t, full, rowid);
    if (identity_pos >= 0) {
      int64_t id = full[static_cast<size_t>(identity_pos)].int_value();
      ctx.session->last_identity = id;
      ctx.session->scope_identity = id;
    }
    ++n;
  }
  ctx.session->rowcount = n;
  if (!ctx.session->nocount) ctx.session->sink->RowsAffected(n);
}

}  // namespace engine
