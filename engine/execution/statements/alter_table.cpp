// ALTER TABLE: ADD columns and constraints, ALTER COLUMN, DROP COLUMN, DROP CONSTRAINT, and
// [WITH CHECK | WITH NOCHECK] CHECK | NOCHECK CONSTRAINT {names | ALL}.
#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/statements/ddl_common.h"
#include "engine/execution/statements/dml_common.h"

namespace engine {

ColumnDef MakeColumn(const ast::ColumnDefinition& cd, TableDef* def, const SessionOptions& options);

namespace {

// An object that depends on a column; a plain index (no key constraint behind it) is named
// "The index '...'" in the error, every other object "The object '...'".
struct Dependent {
  std::string name;
  bool plain_index = false;
};

// Objects that depend on a column: indexes, keys, foreign keys (either side), defaults and checks.
std::vector<Dependent> Dependents(Context& ctx, const TableDef& t, int column_id,
                                  bool include_default, bool* pk_dependency,
                                  bool* only_non_pk_indexes) {
  std::vector<Dependent> names;
  *pk_dependency = false;
  *only_non_pk_indexes = true;
  for (const auto& ix : t.indexes) {
    bool uses = false;
    for (const auto& k : ix.keys) uses |= k.column_id == column_id;
    for (int c : ix.included) uses |= c == column_id;
    if (!uses) continue;
    names.push_back({ix.name, ix.constraint_object_id == 0});
    if (ix.primary_key) *pk_dependency = true;
  }
  for (const auto& fk : t.foreign_keys) {
    for (int c : fk.columns) {
      if (c == column_id) {
        names.push_back({fk.name});
        *only_non_pk_indexes = false;
      }
    }
  }
  for (const auto& [id, other] : ctx.catalog().tables()) {
    for (const auto& fk : other.foreign_keys) {
      if (fk.ref_table_id != t.object_id) continue;
      for (int c : fk.ref_columns) {
        if (c == column_id) {
          names.push_back({fk.name});
          *only_non_pk_indexes = false;
        }
      }
    }
  }
  for (const auto& ck : t.checks) {
    if (ck.column_id == column_id) {
      names.push_back({ck.name});
      *only_non_pk_indexes = false;
    }
  }
  if (include_default) {
    for (const auto& c : t.columns) {
      if (c.column_id == column_id && c.default_object_id) {
        names.push_back({c.default_name});
        *only_non_pk_indexes = false;
      }
    }
  }
  return names;
}

SqlError DependencyError(const std::vector<Dependent>& deps, const std::string& column, bool drop) {
  SqlError e = drop ? errors::DropColumnFailed(column) : errors::AlterColumnFailed(column);
  for (const auto& d : deps) {
    e.add_preceding(
        errors::ObjectDependsOnColumn(d.plain_index ? "index" : "object", d.name, column));
  }
  return e;
}

void AddColumns(Context& ctx, Binder& binder, TableDef* def, const ast::AlterTableStmt& s) {
  bool has_rows = TableHasRows(ctx.file(), *def);
  for (const auto& cd : s.add_columns) {
    if (def->ColumnPos(cd.name) >= 0) throw errors::DuplicateColumnName(cd.name, def->name);
    ColumnDef c = MakeColumn(cd, def, ctx.session->options);
    const ast::ConstraintDef* dflt = nullptr;
    for (const auto& con : cd.constraints) {
      if (con.kind == ast::ConstraintKind::kDefault) dflt = &con;
    }
    if (c.identity && def->IdentityPos() >= 0) {
      throw errors::MultipleIdentityColumns(def->name);
    }
    if (!c.nullable && !c.identity && !dflt && has_rows) {
      throw errors::AddNotNullColumnToNonEmpty(c.name, def->name);
    }
    def->columns.push_back(c);
    AddStorageColumn(ctx.file(), *def, def->columns.back());
    for (const auto& con : cd.constraints) {
      if (con.kind == ast::ConstraintKind::kDefault)
        AddConstraint(ctx, binder, def, con, cd.name, true);
    }
    // Existing rows get the identity numbers, or the default when the column is NOT NULL or the
    // default says WITH VALUES.
    const ColumnDef& added = def->columns.back();
    int pos = static_cast<int>(def->columns.size()) - 1;
    if (has_rows && (added.identity || (dflt && (!added.nullable || dflt->with_values)))) {
      RowReader reader(ctx.file(), *def);
      reader.OpenScan();
      std::vector<int64_t> rowids;
      int64_t rowid;
      std::vector<Value> row;
      while (reader.Next(&rowid, &row)) rowids.push_back(rowid);
      for (int64_t id : rowids) {
        Value v = added.identity
                      ? ConvertValue(Value::BigInt(ctx.catalog().NextIdentity(*def)), added.type)
                      : EvalColumnDefault(ctx, added);
        UpdateCell(ctx.file(), *def, id, pos, v);
      }
    }
    for (const auto& con : cd.constraints) {
      if (con.kind != ast::ConstraintKind::kDefault)
        AddConstraint(ctx, binder, def, con, cd.name, true);
    }
  }
  for (const auto& con : s.add_constraints)
    AddConstraint(ctx, binder, def, con, "", !s.with_nocheck);
}

void AlterColumn(Context& ctx, TableDef* def, const ast::ColumnDefinition& cd) {
  int pos = def->ColumnPos(cd.name);
  if (pos < 0) throw errors::AlterColumnMissing(cd.name, def->name);
  ColumnDef& col = def->columns[static_cast<size_t>(pos)];
  std::optional<SqlType> nt = SqlType::FromName(cd.type.name, cd.type.args);
  if (!nt) throw errors::TypeNotFound(cd.type.name);
  bool nullable = cd.nullable.value_or(true);
  bool same_type = *nt == col.type;
  bool widening =
      !same_type && nt->id == col.type.id &&
      (nt->id == TypeId::kVarChar || nt->id == TypeId::kNVarChar || nt->id == TypeId::kVarBinary) &&
      (nt->length == SqlType::kMax
           ? col.type.length == SqlType::kMax
           : col.type.length != SqlType::kMax && nt->length >= col.type.length);
  bool pk_dep = false, index_only = true;
  std::vector<Dependent> deps = Dependents(ctx, *def, col.column_id, false, &pk_dep, &index_only);
  if (!deps.empty()) {
    bool allowed;
    if (pk_dep) {
      allowed = same_type && !nullable;  // the key's column may only be restated as it is
    } else {
      allowed = index_only && (same_type || widening) && (!nullable || col.nullable);
    }
    if (!allowed) throw DependencyError(deps, col.name, false);
  }
  if (col.identity && !same_type) {
    throw errors::CannotAlterIdentityColumn(col.name);
  }
  // Convert every row; NOT NULL fails on a null.
  ColumnDef target = col;
  target.type = *nt;
  target.nullable = nullable;
  RowReader reader(ctx.file(), *def);
  reader.OpenScan();
  std::vector<std::pair<int64_t, Value>> updates;
  int64_t rowid;
  std::vector<Value> row;
  while (reader.Next(&rowid, &row)) {
    const Value& v = row[static_cast<size_t>(pos)];
    if (v.is_null()) {
      if (!nullable) {
        throw errors::NullNotAllowed(col.name, QualifiedTableName(ctx, *def), "UPDATE");
      }
      continue;
    }
    if (!same_type) updates.emplace_back(rowid, CoerceForColumn(v, target));
  }
  col.type = *nt;
  col.nullable = nullable;
  for (const auto& [id, v] : updates) UpdateCell(ctx.file(), *def, id, pos, v);
}

void DropColumns(Context& ctx, TableDef* def, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    int pos = def->ColumnPos(name);
    if (pos < 0) throw errors::DropColumnMissing(name, def->name);
    const ColumnDef& col = def->columns[static_cast<size_t>(pos)];
    bool pk_dep = false, index_only = true;
    std::vector<Dependent> deps = Dependents(ctx, *def, col.column_id, true, &pk_dep, &index_only);
    if (!deps.empty()) throw DependencyError(deps, col.name, true);
    if (def->columns.size() == 1) {
      throw errors::CannotDropOnlyColumn(col.name, def->name);
    }
    int id = col.column_id;
    def->columns.erase(def->columns.begin() + pos);
    DropStorageColumn(ctx.file(), *def, id);
  }
}

void DropConstraints(Context& ctx, TableDef* def, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    bool done = false;
    for (size_t i = 0; i < def->indexes.size() && !done; ++i) {
      const IndexDef& ix = def->indexes[i];
      if (!ix.constraint_object_id || CompareText(ix.name, name) != 0) continue;
      // A key that a foreign key references stays.
      for (const auto& [id, other] : ctx.catalog().tables()) {
        for (const auto& fk : other.foreign_keys) {
          if (fk.ref_table_id != def->object_id) continue;
          bool same = fk.ref_columns.size() == ix.keys.size();
          for (size_t k = 0; same && k < ix.keys.size(); ++k) {
            bool has = false;
            for (int rc : fk.ref_columns) has |= rc == ix.keys[k].column_id;
            same &= has;
          }
          if (same) {
            SqlError e = errors::CouldNotDropConstraint();
            e.add_preceding(errors::ConstraintReferencedByForeignKey(ix.name, other.name, fk.name));
            throw e;
          }
        }
      }
      DropStorageIndex(ctx.file(), *def, ix);
      if (ix.primary_key) def->rid_key_column_id = 0;  // rows stay where they are
      def->indexes.erase(def->indexes.begin() + static_cast<long>(i));
      done = true;
    }
    for (size_t i = 0; i < def->foreign_keys.size() && !done; ++i) {
      if (CompareText(def->foreign_keys[i].name, name) == 0) {
        def->foreign_keys.erase(def->foreign_keys.begin() + static_cast<long>(i));
        done = true;
      }
    }
    for (size_t i = 0; i < def->checks.size() && !done; ++i) {
      if (CompareText(def->checks[i].name, name) == 0) {
        def->checks.erase(def->checks.begin() + static_cast<long>(i));
        done = true;
      }
    }
    for (auto& c : def->columns) {
      if (done) break;
      if (c.default_object_id && CompareText(c.default_name, name) == 0) {
        c.default_object_id = 0;
        c.default_name.clear();
        c.default_sql.clear();
        done = true;
      }
    }
    if (!done) {
      SqlError e = errors::CouldNotDropConstraint();
      e.add_preceding(errors::NotAConstraint(name));
      throw e;
    }
  }
}

// NOCHECK CONSTRAINT disables foreign keys and checks (they are then not trusted either); CHECK
// CONSTRAINT enables them again, verifying the rows already there only WITH CHECK (then trusted).
void EnableConstraints(Context& ctx, TableDef* def, const ast::AlterTableStmt& s) {
  std::vector<ForeignKeyDef*> fks;
  std::vector<CheckDef*> checks;
  if (s.drop_names.empty()) {
    for (auto& fk : def->foreign_keys) fks.push_back(&fk);
    for (auto& ck : def->checks) checks.push_back(&ck);
  }
  for (const auto& name : s.drop_names) {
    bool found = false;
    for (auto& fk : def->foreign_keys) {
      if (!found && CompareText(fk.name, name) == 0) {
        fks.push_back(&fk);
        found = true;
      }
    }
    for (auto& ck : def->checks) {
      if (!found && CompareText(ck.name, name) == 0) {
        checks.push_back(&ck);
        found = true;
      }
    }
    if (found) continue;
    const ObjectInfo* o = ctx.catalog().FindObject(name);
    SqlError e = errors::CouldNotEnableConstraints();
    if (o && o->parent_id == def->object_id) {
      e.add_preceding(errors::CannotEnableConstraint(o->name));
    } else {
      e.add_preceding(errors::ConstraintDoesNotExist(name));
    }
    throw e;
  }
  auto apply = [&](auto* c) {
    if (!s.enable_constraints) {
      c->enabled = false;
      c->not_trusted = true;
      return;
    }
    if (s.with_check) {
      VerifyExistingRows(ctx, *def, *c);
      c->not_trusted = false;
    } else if (!c->enabled) {
      c->not_trusted = true;
    }
    c->enabled = true;
  };
  for (ForeignKeyDef* fk : fks) apply(fk);
  for (CheckDef* ck : checks) apply(ck);
}

}  // namespace

void ExecAlterTable(Context& ctx, VariableTable& vars, const ast::AlterTableStmt& s) {
  Binder binder(ctx, vars);
  const TableDef* t = binder.FindTable(s.table);
  if (!t) throw errors::CannotFindTableToAlter(s.table.name);
  TableDef def = *t;
  switch (s.action) {
    case ast::AlterAction::kAdd:
      AddColumns(ctx, binder, &def, s);
      break;
    case ast::AlterAction::kAlterColumn:
      AlterColumn(ctx, &def, s.add_columns.at(0));
      break;
    case ast::AlterAction::kDropColumn:
      DropColumns(ctx, &def, s.drop_names);
      break;
    case ast::AlterAction::kDropConstraint:
      DropConstraints(ctx, &def, s.drop_names);
      break;
    case ast::AlterAction::kCheckConstraint:
      EnableConstraints(ctx, &def, s);
      break;
  }
  ctx.catalog().SaveTable(def, ctx.session->Now());
}

}  // namespace engine
