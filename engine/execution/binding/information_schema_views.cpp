// The INFORMATION_SCHEMA views, computed from the catalogue when a query reads them. Every user
// object lives in schema dbo of the current database.
#include "engine/execution/binding/system_view_table.h"
#include "engine/execution/runtime.h"
#include "engine/parser/ast.h"
#include "engine/types/operations.h"

namespace engine::views {

namespace {

SqlType VarChar(int n) {
  return SqlType::VarChar(n);
}
SqlType NVarChar(int n) {
  return SqlType::NVarChar(n);
}
Value YesNo(bool yes) {
  return Text(yes ? "YES" : "NO", NVarChar(10));
}

// The catalog, schema and name triple that most of these views start with.
void AddName(std::vector<Value>* row, const std::string& db, const std::string& name) {
  row->push_back(Str(db));
  row->push_back(Str(kDbo));
  row->push_back(Str(name));
}

// A PRIMARY KEY, UNIQUE, FOREIGN KEY or CHECK constraint of a table with the columns it names
// (for a CHECK: the columns its condition reads), in key order.
struct TableConstraint {
  const TableDef* table;
  std::string name;
  std::string_view type;  // INFORMATION_SCHEMA's CONSTRAINT_TYPE
  std::vector<int> columns;
  const ForeignKeyDef* foreign_key = nullptr;
  const CheckDef* check = nullptr;
};

// The columns of `t` that a check condition's text names, in column order.
std::vector<int> CheckColumns(const TableDef& t, const CheckDef& ck) {
  if (ck.column_id) return {ck.column_id};
  std::vector<std::string> names;
  ForEachIdentifier(ck.sql, [&](size_t, size_t, const std::string& n) { names.push_back(n); });
  std::vector<int> out;
  for (const auto& c : t.columns) {
    for (const auto& n : names) {
      if (CompareText(n, c.name) == 0) {
        out.push_back(c.column_id);
        break;
      }
    }
  }
  return out;
}

std::vector<TableConstraint> Constraints(Context& ctx) {
  std::vector<TableConstraint> out;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ix : t.indexes) {
      if (!ix.constraint_object_id) continue;
      TableConstraint c{&t, ix.name, ix.primary_key ? "PRIMARY KEY" : "UNIQUE", {}};
      for (const auto& k : ix.keys) c.columns.push_back(k.column_id);
      out.push_back(std::move(c));
    }
    for (const auto& fk : t.foreign_keys) {
      out.push_back({&t, fk.name, "FOREIGN KEY", fk.columns, &fk});
    }
    for (const auto& ck : t.checks) {
      out.push_back({&t, ck.name, "CHECK", CheckColumns(t, ck), nullptr, &ck});
    }
  }
  return out;
}

std::string ColumnName(const TableDef& t, int column_id) {
  int pos = t.ColumnPosById(column_id);
  return pos < 0 ? std::string() : t.columns[static_cast<size_t>(pos)].name;
}

Columns ConstraintNameColumns() {
  return {{"CONSTRAINT_CATALOG", Sysname()},
          {"CONSTRAINT_SCHEMA", Sysname()},
          {"CONSTRAINT_NAME", Sysname()}};
}

Columns TableNameColumns(std::string_view prefix) {
  std::string p(prefix);
  return {{p + "_CATALOG", Sysname()}, {p + "_SCHEMA", Sysname()}, {p + "_NAME", Sysname()}};
}

Columns Concat(Columns a, const Columns& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Columns TableConstraintColumns() {
  return Concat(Concat(ConstraintNameColumns(), TableNameColumns("TABLE")),
                {{"CONSTRAINT_TYPE", VarChar(11)},
                 {"IS_DEFERRABLE", VarChar(2)},
                 {"INITIALLY_DEFERRED", VarChar(2)}});
}

Rows TableConstraints(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const TableConstraint& c : Constraints(ctx)) {
    std::vector<Value> r;
    AddName(&r, db, c.name);
    AddName(&r, db, c.table->name);
    r.push_back(Text(std::string(c.type), VarChar(11)));
    r.push_back(Text("NO", VarChar(2)));
    r.push_back(Text("NO", VarChar(2)));
    rows.push_back(std::move(r));
  }
  return rows;
}

Columns KeyColumnUsageColumns() {
  return Concat(Concat(ConstraintNameColumns(), TableNameColumns("TABLE")),
                {{"COLUMN_NAME", Sysname()}, {"ORDINAL_POSITION", SqlType::Int()}});
}

// The columns of keys (primary, unique, foreign), numbered in key order.
Rows KeyColumnUsage(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const TableConstraint& c : Constraints(ctx)) {
    if (c.check) continue;
    int n = 0;
    for (int col : c.columns) {
      std::vector<Value> r;
      AddName(&r, db, c.name);
      AddName(&r, db, c.table->name);
      r.push_back(Str(ColumnName(*c.table, col)));
      r.push_back(Int(++n));
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns ConstraintColumnUsageColumns() {
  return Concat(Concat(TableNameColumns("TABLE"), {{"COLUMN_NAME", Sysname()}}),
                ConstraintNameColumns());
}

Rows ConstraintColumnUsage(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const TableConstraint& c : Constraints(ctx)) {
    for (int col : c.columns) {
      std::vector<Value> r;
      AddName(&r, db, c.table->name);
      r.push_back(Str(ColumnName(*c.table, col)));
      AddName(&r, db, c.name);
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns ReferentialConstraintColumns() {
  return Concat(
      Concat(ConstraintNameColumns(), TableNameColumns("UNIQUE_CONSTRAINT")),
      {{"MATCH_OPTION", VarChar(7)}, {"UPDATE_RULE", VarChar(11)}, {"DELETE_RULE", VarChar(11)}});
}

Rows ReferentialConstraints(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const TableConstraint& c : Constraints(ctx)) {
    if (!c.foreign_key) continue;
    std::vector<Value> r;
    AddName(&r, db, c.name);
    const IndexDef* key = ReferencedKey(ctx.catalog(), *c.foreign_key);
    r.push_back(Str(db));
    r.push_back(Str(kDbo));
    r.push_back(key ? Str(key->name) : NullName());
    r.push_back(Text("SIMPLE", VarChar(7)));
    r.push_back(Text(FkActionName(c.foreign_key->on_update, ' '), VarChar(11)));
    r.push_back(Text(FkActionName(c.foreign_key->on_delete, ' '), VarChar(11)));
    rows.push_back(std::move(r));
  }
  return rows;
}

Columns CheckConstraintColumns() {
  return Concat(ConstraintNameColumns(), {{"CHECK_CLAUSE", NVarChar(4000)}});
}

Rows CheckConstraints(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const TableConstraint& c : Constraints(ctx)) {
    if (!c.check) continue;
    std::vector<Value> r;
    AddName(&r, db, c.name);
    r.push_back(Text(c.check->sql, NVarChar(4000)));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The first 4000 characters of a module's text, as the nvarchar(4000) definition columns hold.
Value Definition4000(const std::string& text) {
  return Text(CharSubstr(text, 0, 4000), NVarChar(4000));
}

Columns ViewColumns() {
  return Concat(TableNameColumns("TABLE"), {{"VIEW_DEFINITION", NVarChar(4000)},
                                            {"CHECK_OPTION", VarChar(7)},
                                            {"IS_UPDATABLE", VarChar(2)}});
}

Rows Views(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kView) continue;
    ModuleEntry& m = ctx.db().Module(o);
    bool check = false;
    if (m.batch && !m.batch->statements.empty() &&
        m.batch->statements.front()->kind() == ast::StmtKind::kCreateView) {
      check = m.batch->statements.front()->As<ast::CreateViewStmt>().check_option;
    }
    std::vector<Value> r;
    AddName(&r, db, o.name);
    r.push_back(Definition4000(o.definition));
    r.push_back(Text(check ? "CASCADE" : "NONE", VarChar(7)));
    r.push_back(Text("NO", VarChar(2)));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The tables and views a query reads in its FROM clauses (joins, derived tables and set
// operations included), each once, in the order they first appear.
void CollectTables(const Catalog& cat, const ast::QueryExpr& q, std::vector<int>* ids);

void CollectTables(const Catalog& cat, const ast::TableRef& t, std::vector<int>* ids) {
  switch (t.kind()) {
    case ast::TableRefKind::kNamed: {
      const ast::ObjectName& n = t.As<ast::NamedTableRef>().name;
      if (!n.schema.empty() && CompareText(n.schema, kDbo) != 0) return;
      const ObjectInfo* o = cat.FindObject(n.name);
      if (!o || (o->type != ObjectType::kTable && o->type != ObjectType::kView)) return;
      for (int id : *ids) {
        if (id == o->object_id) return;
      }
      ids->push_back(o->object_id);
      return;
    }
    case ast::TableRefKind::kDerived:
      if (const auto& q = t.As<ast::DerivedTableRef>().query) CollectTables(cat, *q, ids);
      return;
    case ast::TableRefKind::kJoin: {
      const auto& j = t.As<ast::JoinRef>();
      if (j.left) CollectTables(cat, *j.left, ids);
      if (j.right) CollectTables(cat, *j.right, ids);
      return;
    }
    case ast::TableRefKind::kPivot:
      if (const auto& src = t.As<ast::PivotRef>().source) CollectTables(cat, *src, ids);
      return;
    case ast::TableRefKind::kUnpivot:
      if (const auto& src = t.As<ast::UnpivotRef>().source) CollectTables(cat, *src, ids);
      return;
  }
}

void CollectTables(const Catalog& cat, const ast::QueryExpr& q, std::vector<int>* ids) {
  if (q.block) {
    for (const auto& t : q.block->from) CollectTables(cat, *t, ids);
  }
  if (q.left) CollectTables(cat, *q.left, ids);
  if (q.right) CollectTables(cat, *q.right, ids);
}

Columns ViewTableUsageColumns() {
  return Concat(TableNameColumns("VIEW"), TableNameColumns("TABLE"));
}

Rows ViewTableUsage(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kView) continue;
    ModuleEntry& m = ctx.db().Module(o);
    if (!m.batch || m.batch->statements.empty() ||
        m.batch->statements.front()->kind() != ast::StmtKind::kCreateView) {
      continue;
    }
    const auto& v = m.batch->statements.front()->As<ast::CreateViewStmt>();
    std::vector<int> used;
    if (v.query) CollectTables(ctx.catalog(), *v.query, &used);
    for (int table : used) {
      std::vector<Value> r;
      AddName(&r, db, o.name);
      AddName(&r, db, ctx.catalog().ObjectById(table)->name);
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

// The type columns that ROUTINES (for a function's result) and PARAMETERS share, from
// DATA_TYPE to DATETIME_PRECISION.
Columns TypeDescriptionColumns(SqlType precision_type) {
  return {{"DATA_TYPE", Sysname()},
          {"CHARACTER_MAXIMUM_LENGTH", SqlType::Int()},
          {"CHARACTER_OCTET_LENGTH", SqlType::Int()},
          {"COLLATION_CATALOG", Sysname()},
          {"COLLATION_SCHEMA", Sysname()},
          {"COLLATION_NAME", Sysname()},
          {"CHARACTER_SET_CATALOG", Sysname()},
          {"CHARACTER_SET_SCHEMA", Sysname()},
          {"CHARACTER_SET_NAME", Sysname()},
          {"NUMERIC_PRECISION", precision_type},
          {"NUMERIC_PRECISION_RADIX", SmallInt()},
          {"NUMERIC_SCALE", precision_type},
          {"DATETIME_PRECISION", SmallInt()}};
}

// The character set a character type's values are in: iso_1 (the collation's code page 1252)
// for char types, UNICODE for the national ones.
void AddTypeDescription(std::vector<Value>* r, const std::optional<SqlType>& t,
                        const SqlType& precision_type) {
  auto null_int = [] { return NullInt(); };
  if (!t) {
    r->push_back(NullName());
    for (int k = 0; k < 2; ++k) r->push_back(null_int());
    for (int k = 0; k < 6; ++k) r->push_back(NullName());
    r->push_back(NullOf(precision_type));
    r->push_back(NullOf(SmallInt()));
    r->push_back(NullOf(precision_type));
    r->push_back(NullOf(SmallInt()));
    return;
  }
  bool chars = t->IsCharacter() || t->IsBinary();
  bool exact = t->IsExactNumeric();
  bool num = t->IsNumeric();
  r->push_back(Str(TypeBaseName(*t)));
  int octets = ColumnMaxLength(*t);
  r->push_back(chars ? Int(t->length == SqlType::kMax ? -1 : t->length) : null_int());
  r->push_back(chars ? Int(octets) : null_int());
  r->push_back(NullName());
  r->push_back(NullName());
  r->push_back(t->IsCharacter() ? Str(kDatabaseCollation) : NullName());
  r->push_back(NullName());
  r->push_back(NullName());
  r->push_back(t->IsCharacter() ? Str(t->IsUnicode() ? "UNICODE" : "iso_1") : NullName());
  r->push_back(num ? Value::Integer(precision_type.id, TypePrecision(*t)) : NullOf(precision_type));
  r->push_back(num ? Small(exact ? 10 : 2) : NullOf(SmallInt()));
  r->push_back(exact ? Value::Integer(precision_type.id, t->scale) : NullOf(precision_type));
  r->push_back(t->IsDateTime() ? Small(TypeScale(*t)) : NullOf(SmallInt()));
}

Columns RoutineColumns() {
  Columns c = Concat(TableNameColumns("SPECIFIC"), TableNameColumns("ROUTINE"));
  c.push_back({"ROUTINE_TYPE", NVarChar(20)});
  c = Concat(c, Concat(TableNameColumns("MODULE"), TableNameColumns("UDT")));
  c = Concat(c, TypeDescriptionColumns(SmallInt()));
  return Concat(c, {{"INTERVAL_TYPE", NVarChar(30)},
                    {"INTERVAL_PRECISION", SmallInt()},
                    {"TYPE_UDT_CATALOG", Sysname()},
                    {"TYPE_UDT_SCHEMA", Sysname()},
                    {"TYPE_UDT_NAME", Sysname()},
                    {"SCOPE_CATALOG", Sysname()},
                    {"SCOPE_SCHEMA", Sysname()},
                    {"SCOPE_NAME", Sysname()},
                    {"MAXIMUM_CARDINALITY", SqlType::BigInt()},
                    {"DTD_IDENTIFIER", Sysname()},
                    {"ROUTINE_BODY", NVarChar(30)},
                    {"ROUTINE_DEFINITION", NVarChar(4000)},
                    {"EXTERNAL_NAME", Sysname()},
                    {"EXTERNAL_LANGUAGE", NVarChar(30)},
                    {"PARAMETER_STYLE", NVarChar(30)},
                    {"IS_DETERMINISTIC", NVarChar(10)},
                    {"SQL_DATA_ACCESS", NVarChar(30)},
                    {"IS_NULL_CALL", NVarChar(10)},
                    {"SQL_PATH", Sysname()},
                    {"SCHEMA_LEVEL_ROUTINE", NVarChar(10)},
                    {"MAX_DYNAMIC_RESULT_SETS", SmallInt()},
                    {"IS_USER_DEFINED_CAST", NVarChar(10)},
                    {"IS_IMPLICITLY_INVOCABLE", NVarChar(10)},
                    {"CREATED", SqlType::DateTime()},
                    {"LAST_ALTERED", SqlType::DateTime()}});
}

// Procedures and scalar functions. The columns about a returned value are NULL for procedures;
// functions read SQL data, procedures may modify it.
Rows Routines(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const auto& [id, o] : ctx.catalog().objects()) {
    bool proc = o.type == ObjectType::kProcedure;
    if (!proc && o.type != ObjectType::kScalarFunction) continue;
    std::vector<Value> r;
    AddName(&r, db, o.name);
    AddName(&r, db, o.name);
    r.push_back(Text(proc ? "PROCEDURE" : "FUNCTION", NVarChar(20)));
    for (int k = 0; k < 6; ++k) r.push_back(NullName());
    AddTypeDescription(&r, RoutineReturnType(ctx, o), SmallInt());
    r.push_back(NullOf(NVarChar(30)));
    r.push_back(NullOf(SmallInt()));
    for (int k = 0; k < 6; ++k) r.push_back(NullName());
    r.push_back(NullOf(SqlType::BigInt()));
    r.push_back(NullName());
    r.push_back(Text("SQL", NVarChar(30)));
    r.push_back(Definition4000(o.definition));
    r.push_back(NullName());
    r.push_back(NullOf(NVarChar(30)));
    r.push_back(NullOf(NVarChar(30)));
    r.push_back(YesNo(false));
    r.push_back(Text(proc ? "MODIFIES" : "READS", NVarChar(30)));
    r.push_back(NullOf(NVarChar(10)));
    r.push_back(NullName());
    r.push_back(YesNo(true));
    r.push_back(Small(proc ? -1 : 0));
    r.push_back(YesNo(false));
    r.push_back(YesNo(false));
    r.push_back(Date(o.created));
    r.push_back(Date(o.modified));
    rows.push_back(std::move(r));
  }
  return rows;
}

Columns ParameterColumns() {
  Columns c = TableNameColumns("SPECIFIC");
  c = Concat(c, {{"ORDINAL_POSITION", SqlType::Int()},
                 {"PARAMETER_MODE", NVarChar(10)},
                 {"IS_RESULT", NVarChar(10)},
                 {"AS_LOCATOR", NVarChar(10)},
                 {"PARAMETER_NAME", Sysname()}});
  c = Concat(c, TypeDescriptionColumns(TinyInt()));
  return Concat(c, {{"INTERVAL_TYPE", NVarChar(30)},
                    {"INTERVAL_PRECISION", SmallInt()},
                    {"USER_DEFINED_TYPE_CATALOG", Sysname()},
                    {"USER_DEFINED_TYPE_SCHEMA", Sysname()},
                    {"USER_DEFINED_TYPE_NAME", Sysname()},
                    {"SCOPE_CATALOG", Sysname()},
                    {"SCOPE_SCHEMA", Sysname()},
                    {"SCOPE_NAME", Sysname()}});
}

// A function's result is position 0 (mode OUT, IS_RESULT YES, no name); an OUTPUT parameter
// is INOUT, for it also takes a value in.
Rows Parameters(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  auto add = [&](const ObjectInfo& o, int position, std::string_view mode, bool result,
                 const std::optional<std::string>& name, const SqlType& t) {
    std::vector<Value> r;
    AddName(&r, db, o.name);
    r.push_back(Int(position));
    r.push_back(Text(std::string(mode), NVarChar(10)));
    r.push_back(YesNo(result));
    r.push_back(YesNo(false));
    r.push_back(name ? Str(*name) : NullName());
    AddTypeDescription(&r, t, TinyInt());
    r.push_back(NullOf(NVarChar(30)));
    r.push_back(NullOf(SmallInt()));
    for (int k = 0; k < 6; ++k) r.push_back(NullName());
    rows.push_back(std::move(r));
  };
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (std::optional<SqlType> t = RoutineReturnType(ctx, o)) {
      add(o, 0, "OUT", true, std::nullopt, *t);
    }
    int n = 0;
    for (const RoutineParameter& p : RoutineParameters(ctx, o)) {
      add(o, ++n, p.output ? "INOUT" : "IN", false, p.name, p.type);
    }
  }
  return rows;
}

Columns InfoTableColumns() {
  return {{"TABLE_CATALOG", Sysname()},
          {"TABLE_SCHEMA", Sysname()},
          {"TABLE_NAME", Sysname()},
          {"TABLE_TYPE", VarChar(10)}};
}

Rows InfoTables(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kTable && o.type != ObjectType::kView) continue;
    rows.push_back({Str(db), Str("dbo"), Str(o.name),
                    Value::VarChar(o.type == ObjectType::kTable ? "BASE TABLE" : "VIEW")});
  }
  return rows;
}

Columns InfoColumnColumns() {
  return {{"TABLE_CATALOG", Sysname()},
          {"TABLE_SCHEMA", Sysname()},
          {"TABLE_NAME", Sysname()},
          {"COLUMN_NAME", Sysname()},
          {"ORDINAL_POSITION", SqlType::Int()},
          {"COLUMN_DEFAULT", NVarChar(4000)},
          {"IS_NULLABLE", VarChar(3)},
          {"DATA_TYPE", Sysname()},
          {"CHARACTER_MAXIMUM_LENGTH", SqlType::Int()},
          {"NUMERIC_PRECISION", TinyInt()},
          {"NUMERIC_SCALE", SqlType::Int()}};
}

Rows InfoColumns(Context& ctx) {
  Rows rows;
  std::string db = ctx.catalog().database_name();
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    int pos = 0;
    for (const auto& c : t.columns) {
      ++pos;
      bool chars = c.type.IsCharacter() || c.type.IsBinary();
      bool num = c.type.IsNumeric();
      rows.push_back(
          {Str(db), Str("dbo"), Str(t.name), Str(c.name), Int(pos),
           c.default_sql.empty() ? Value::Null(NVarChar(4000)) : Value::NVarChar(c.default_sql),
           Value::VarChar(c.nullable ? "YES" : "NO"), Str(TypeBaseName(c.type)),
           chars ? Int(c.type.length) : NullInt(),
           num ? Value::Integer(TypeId::kTinyInt, TypePrecision(c.type)) : Value::Null(TinyInt()),
           num && !c.type.IsApproxNumeric() ? Int(c.type.scale) : NullInt()});
    }
  }
  return rows;
}

constexpr ViewEntry kInformationSchemaViews[] = {
    {"INFORMATION_SCHEMA", "TABLES", InfoTableColumns, InfoTables},
    {"INFORMATION_SCHEMA", "COLUMNS", InfoColumnColumns, InfoColumns},
    {"INFORMATION_SCHEMA", "TABLE_CONSTRAINTS", TableConstraintColumns, TableConstraints},
    {"INFORMATION_SCHEMA", "KEY_COLUMN_USAGE", KeyColumnUsageColumns, KeyColumnUsage},
    {"INFORMATION_SCHEMA", "CONSTRAINT_COLUMN_USAGE", ConstraintColumnUsageColumns,
     ConstraintColumnUsage},
    {"INFORMATION_SCHEMA", "REFERENTIAL_CONSTRAINTS", ReferentialConstraintColumns,
     ReferentialConstraints},
    {"INFORMATION_SCHEMA", "CHECK_CONSTRAINTS", CheckConstraintColumns, CheckConstraints},
    {"INFORMATION_SCHEMA", "VIEWS", ViewColumns, Views},
    {"INFORMATION_SCHEMA", "VIEW_TABLE_USAGE", ViewTableUsageColumns, ViewTableUsage},
    {"INFORMATION_SCHEMA", "ROUTINES", RoutineColumns, Routines},
    {"INFORMATION_SCHEMA", "PARAMETERS", ParameterColumns, Parameters},
};

}  // namespace

std::span<const ViewEntry> InformationSchemaViews() {
  return kInformationSchemaViews;
}

}  // namespace engine::views
