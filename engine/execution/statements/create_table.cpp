// CREATE TABLE.
#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/statements/ddl_common.h"

namespace engine {

namespace {

SqlType ColumnType(const ast::TypeName& t) {
  std::optional<SqlType> st = SqlType::FromName(t.name, t.args);
  if (!st) throw errors::TypeNotFound(t.name);
  return *st;
}

void CheckIdentityType(const ColumnDef& c) {
  bool ok = c.type.IsInteger() && c.type.id != TypeId::kBit;
  ok |= c.type.id == TypeId::kDecimal && c.type.scale == 0;
  if (!ok) {
    throw errors::IdentityColumnTypeInvalid(c.name);
  }
}

}  // namespace

// Builds a column definition (no constraints yet); shared with ALTER TABLE ADD. A column that
// says neither NULL nor NOT NULL allows NULL under SET ANSI_NULL_DFLT_ON, not otherwise (SET
// ANSI_NULL_DFLT_OFF, or both off: the database's default, which is NOT NULL).
ColumnDef MakeColumn(const ast::ColumnDefinition& cd, TableDef* def,
                     const SessionOptions& options) {
  ColumnDef c;
  c.column_id = def->next_column_id++;
  c.name = cd.name;
  c.type = ColumnType(cd.type);
  c.identity = cd.identity;
  if (cd.identity) {
    c.seed = std::stoll(cd.identity_seed);
    c.increment = std::stoll(cd.identity_increment);
    CheckIdentityType(c);
    if (cd.nullable.value_or(false)) {
      throw errors::IdentityOnNullableColumn(c.name, def->name);
    }
  }
  bool pk = false;
  for (const auto& con : cd.constraints) pk |= con.kind == ast::ConstraintKind::kPrimaryKey;
  if (cd.nullable) {
    c.nullable = *cd.nullable;
  } else {
    c.nullable = !(cd.identity || pk) && options.Has(SessionOptions::kAnsiNullDfltOn);
  }
  return c;
}

void ExecCreateTable(Context& ctx, VariableTable& vars, const ast::CreateTableStmt& s) {
  // An Access file takes a table without columns; SQL Server refuses the statement.
  if (!s.has_column_list && ctx.session->dialect != Dialect::kAccess) {
    throw errors::CreateTableNoColumns(s.name.name);
  }
  if (!s.name.schema.empty() && CompareText(s.name.schema, "dbo") != 0) {
    throw errors::SchemaNotFound(s.name.schema);
  }
  CheckNameFree(ctx, s.name.name);
  CreateTableOf(ctx, vars, s.name.name, s.columns, s.constraints);
}

int CreateTableOf(Context& ctx, VariableTable& vars, const std::string& name,
                  const std::vector<ast::ColumnDefinition>& columns,
                  const std::vector<ast::ConstraintDef>& constraints) {
  TableDef def;
  def.object_id = ctx.catalog().NewObjectIdNamed(name);
  def.name = name;
  for (const auto& cd : columns) {
    if (def.ColumnPos(cd.name) >= 0) throw errors::ColumnSpecifiedTwice(cd.name, def.name);
    def.columns.push_back(MakeColumn(cd, &def, ctx.session->options));
  }
  if (def.columns.size() > 1024) {
    throw errors::TooManyColumns();
  }
  int identities = 0;
  for (const auto& c : def.columns) identities += c.identity;
  if (identities > 1) {
    throw errors::MultipleIdentityColumns(def.name);
  }
  // Table-level PRIMARY KEY columns become NOT NULL unless declared NULL.
  for (const auto& con : constraints) {
    if (con.kind != ast::ConstraintKind::kPrimaryKey) continue;
    for (const auto& ic : con.columns) {
      int pos = def.ColumnPos(ic.name);
      if (pos < 0) continue;
      for (const auto& cd : columns) {
        if (CompareText(cd.name, ic.name) == 0 && !cd.nullable) {
          def.columns[static_cast<size_t>(pos)].nullable = false;
        }
      }
    }
  }
  int pks = 0;
  for (const auto& cd : columns) {
    for (const auto& con : cd.constraints) pks += con.kind == ast::ConstraintKind::kPrimaryKey;
  }
  for (const auto& con : constraints) pks += con.kind == ast::ConstraintKind::kPrimaryKey;
  if (pks > 1) {
    SqlError e = errors::CouldNotCreateConstraint();
    e.add_preceding(errors::MultiplePrimaryKeys(def.name));
    throw e;
  }
  ctx.catalog().CreateTable(def, ctx.session->Now());
  NoteTemporaryTable(ctx, def);
  Binder binder(ctx, vars);
  for (const auto& cd : columns) {
    for (const auto& con : cd.constraints) AddConstraint(ctx, binder, &def, con, cd.name, false);
  }
  for (const auto& con : constraints) AddConstraint(ctx, binder, &def, con, "", false);
  // A new table keyed by one small integer column keeps its rows under their keys.
  if (const IndexDef* pk = def.PrimaryKey(); pk && pk->keys.size() == 1) {
    const ColumnDef& kc =
        def.columns[static_cast<size_t>(def.ColumnPosById(pk->keys[0].column_id))];
    TypeId k = kc.type.id;
    if (k == TypeId::kInt || k == TypeId::kSmallInt || k == TypeId::kTinyInt) {
      DropStorageIndex(ctx.file(), def, *pk);
      def.rid_key_column_id = kc.column_id;
    }
  }
  ctx.catalog().SaveTable(def, ctx.session->Now());
  return def.object_id;
}

}  // namespace engine
