// INSERT: VALUES rows, INSERT ... SELECT and DEFAULT VALUES, with identity numbering, defaults and
// the checks of every constraint.
#include "engine/catalog/table_storage.h"
#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/execution/procedural/triggers.h"
#include "engine/execution/statements/dml_common.h"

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
};

void PreparedInsert::Run(Context& ctx) {
  const TableDef& t = *table;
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
  int identity_pos = t.IdentityPos();
  int64_t n = 0;
  std::vector<std::vector<Value>> inserted;
  bool triggers = HasTriggers(ctx, t, ast::TriggerEvent::kInsert);
  std::vector<Value> full(t.columns.size());
  for (auto& r : rows) {
    std::vector<bool> given(t.columns.size(), false);
    for (size_t i = 0; i < targets.size() && i < r.size(); ++i) {
      size_t pos = static_cast<size_t>(targets[i]);
      if (!r[i]) continue;
      full[pos] = CoerceForColumn(*r[i], t.columns[pos]);
      given[pos] = true;
    }
    for (size_t pos = 0; pos < t.columns.size(); ++pos) {
      if (given[pos]) continue;
      const ColumnDef& c = t.columns[pos];
      if (static_cast<int>(pos) == identity_pos) {
        full[pos] = ConvertValue(Value::BigInt(ctx.catalog().NextIdentity(t)), c.type);
      } else {
        full[pos] = EvalColumnDefault(ctx, c);
      }
    }
    CheckNotNull(ctx, t, full, "INSERT");
    CheckChecks(ctx, t, full, "INSERT");
    CheckForeignKeys(ctx, t, full, "INSERT");
    if (t.rid_key_column_id) {
      // A key-ordered table keeps the row under its key: a taken key is a duplicate.
      const Value& key = full[static_cast<size_t>(t.ColumnPosById(t.rid_key_column_id))];
      if (!key.is_null() && RowIdExists(ctx.file(), t, key.int_value())) {
        const IndexDef* pk = t.PrimaryKey();
        throw errors::DuplicateKeyConstraint(true, pk ? pk->name : "", SchemaTableName(t),
                                             KeyText({key}));
      }
    }
    int64_t rowid = InsertRow(ctx.file(), t, full);
    CheckUnique(ctx, t, full, rowid);
    if (identity_pos >= 0) {
      int64_t id = full[static_cast<size_t>(identity_pos)].int_value();
      ctx.session->last_identity = id;
      ctx.session->scope_identity = id;
    }
    if (triggers) inserted.push_back(full);
    ++n;
  }
  ctx.session->rowcount = n;
  if (!ctx.session->options.Has(SessionOptions::kNoCount)) ctx.session->sink->RowsAffected(n);
  if (triggers) FireTriggers(ctx, t, ast::TriggerEvent::kInsert, inserted, {}, n);
}

}  // namespace

std::unique_ptr<Prepared> PrepareInsert(Context& ctx, VariableTable& vars,
                                        const ast::InsertStmt& s) {
  Binder binder(ctx, vars);
  Binder::CteScope ctes(binder, s.with.get());
  binder.set_max_recursion(s.max_recursion);
  const TableDef* t = binder.FindTable(s.table);
  if (!t) throw errors::InvalidObjectName(s.table.name);
  auto p = std::make_unique<PreparedInsert>();
  p->table = t;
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
      if (t->columns[static_cast<size_t>(pos)].identity) throw errors::IdentityInsertOff(t->name);
      p->targets.push_back(pos);
    }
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
