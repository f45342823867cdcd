// The catalogue views: sys.objects and friends, INFORMATION_SCHEMA.TABLES and COLUMNS, computed
// from the catalogue when a query reads them.
#include "engine/execution/binding/binder.h"

namespace engine {

namespace {

bool Is(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

SqlType Sysname() {
  return SqlType::NVarChar(128);
}
SqlType Char2() {
  return {TypeId::kChar, 2, 0, 0};
}
SqlType TinyInt() {
  return SqlType::Of(TypeId::kTinyInt);
}
SqlType SmallInt() {
  return SqlType::Of(TypeId::kSmallInt);
}

Value Str(std::string s) {
  return Value::String(std::move(s), Sysname());
}
Value Int(int64_t v) {
  return Value::Int(v);
}
Value Bit(bool b) {
  return Value::Bit(b);
}
Value NullInt() {
  return Value::Null(SqlType::Int());
}
Value Date(int64_t ticks) {
  return Value::DateTime(ticks);
}
Value Code(ObjectType t) {
  return Value::String(std::string(ObjectTypeCode(t)), Char2());
}
Value Desc(ObjectType t) {
  return Value::String(std::string(ObjectTypeDesc(t)), SqlType::NVarChar(60));
}

// sys.columns.scale: the declared scale, and 3 for datetime (its milliseconds).
int ColumnScale(const SqlType& t) {
  return t.id == TypeId::kDateTime ? 3 : t.scale;
}

}  // namespace

int SystemTypeId(const SqlType& t) {
  switch (t.id) {
    case TypeId::kBit:
      return 104;
    case TypeId::kTinyInt:
      return 48;
    case TypeId::kSmallInt:
      return 52;
    case TypeId::kInt:
      return 56;
    case TypeId::kBigInt:
      return 127;
    case TypeId::kDecimal:
      return 106;
    case TypeId::kSmallMoney:
      return 122;
    case TypeId::kMoney:
      return 60;
    case TypeId::kReal:
      return 59;
    case TypeId::kFloat:
      return 62;
    case TypeId::kSmallDateTime:
      return 58;
    case TypeId::kDateTime:
      return 61;
    case TypeId::kChar:
      return 175;
    case TypeId::kVarChar:
      return 167;
    case TypeId::kText:
      return 35;
    case TypeId::kNChar:
      return 239;
    case TypeId::kNVarChar:
      return 231;
    case TypeId::kNText:
      return 99;
    case TypeId::kBinary:
      return 173;
    case TypeId::kVarBinary:
      return 165;
    case TypeId::kImage:
      return 34;
    case TypeId::kUniqueIdentifier:
      return 36;
    case TypeId::kNull:
      return 0;
  }
  return 0;
}

int ColumnPrecision(const SqlType& t) {
  switch (t.id) {
    case TypeId::kTinyInt:
      return 3;
    case TypeId::kSmallInt:
      return 5;
    case TypeId::kInt:
      return 10;
    case TypeId::kBigInt:
      return 19;
    case TypeId::kDecimal:
      return t.precision;
    case TypeId::kMoney:
      return 19;
    case TypeId::kSmallMoney:
      return 10;
    case TypeId::kReal:
      return 24;
    case TypeId::kFloat:
      return 53;
    case TypeId::kDateTime:
      return 23;
    case TypeId::kSmallDateTime:
      return 16;
    case TypeId::kBit:
      return 1;
    default:
      return 0;
  }
}

int ColumnMaxLength(const SqlType& t) {
  switch (t.id) {
    case TypeId::kBit:
    case TypeId::kTinyInt:
      return 1;
    case TypeId::kSmallInt:
      return 2;
    case TypeId::kInt:
    case TypeId::kReal:
    case TypeId::kSmallMoney:
    case TypeId::kSmallDateTime:
      return 4;
    case TypeId::kBigInt:
    case TypeId::kFloat:
    case TypeId::kMoney:
    case TypeId::kDateTime:
      return 8;
    case TypeId::kDecimal:
      return t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
    case TypeId::kText:
    case TypeId::kNText:
    case TypeId::kImage:
      return 16;
    case TypeId::kUniqueIdentifier:
      return 16;
    default:
      if (t.length == SqlType::kMax) return -1;
      return t.IsUnicode() ? t.length * 2 : t.length;
  }
}

namespace {

std::string BaseTypeName(const SqlType& t) {
  std::string s = t.ToString();
  size_t p = s.find('(');
  return p == std::string::npos ? s : s.substr(0, p);
}

using Rows = std::vector<std::vector<Value>>;
using Columns = std::vector<std::pair<std::string, SqlType>>;

// sys.objects' columns, which the views of one kind of object share.
Columns ObjectColumns() {
  return {{"name", Sysname()},
          {"object_id", SqlType::Int()},
          {"principal_id", SqlType::Int()},
          {"schema_id", SqlType::Int()},
          {"parent_object_id", SqlType::Int()},
          {"type", Char2()},
          {"type_desc", SqlType::NVarChar(60)},
          {"create_date", SqlType::DateTime()},
          {"modify_date", SqlType::DateTime()},
          {"is_ms_shipped", SqlType::Bit()}};
}

// sys.objects' columns followed by `extra`.
Columns ObjectColumnsWith(Columns extra) {
  Columns c = ObjectColumns();
  for (auto& e : extra) c.push_back(std::move(e));
  return c;
}

std::vector<Value> ObjectRow(const ObjectInfo& o) {
  return {Str(o.name),  Int(o.object_id), NullInt(),       Int(1),           Int(o.parent_id),
          Code(o.type), Desc(o.type),     Date(o.created), Date(o.modified), Bit(false)};
}

Rows AllObjects(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) rows.push_back(ObjectRow(o));
  return rows;
}

template <ObjectType kType>
Rows ObjectsOfType(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type == kType) rows.push_back(ObjectRow(o));
  }
  return rows;
}

Columns TriggerColumns() {
  return {
      {"name", Sysname()}, {"object_id", SqlType::Int()},        {"parent_id", SqlType::Int()},
      {"type", Char2()},   {"type_desc", SqlType::NVarChar(60)}, {"is_disabled", SqlType::Bit()}};
}

Rows Triggers(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kTrigger) continue;
    rows.push_back(
        {Str(o.name), Int(id), Int(o.parent_id), Code(o.type), Desc(o.type), Bit(false)});
  }
  return rows;
}

Columns KeyConstraintColumns() {
  return ObjectColumnsWith({{"unique_index_id", SqlType::Int()}});
}

Rows KeyConstraints(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ix : t.indexes) {
      if (!ix.constraint_object_id) continue;
      const ObjectInfo* o = ctx.catalog().ObjectById(ix.constraint_object_id);
      if (!o) continue;
      auto r = ObjectRow(*o);
      r.push_back(Int(ix.index_id));
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

// sys.default_constraints and sys.check_constraints.
Columns ColumnConstraintColumns() {
  return ObjectColumnsWith(
      {{"parent_column_id", SqlType::Int()}, {"definition", SqlType::NVarChar(SqlType::kMax)}});
}

std::vector<Value> ConstraintRow(const ObjectInfo& o, int column_id, const std::string& sql) {
  auto r = ObjectRow(o);
  r.push_back(Int(column_id));
  r.push_back(Value::NVarChar(sql));
  return r;
}

Rows DefaultConstraints(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& c : t.columns) {
      if (!c.default_object_id) continue;
      const ObjectInfo* o = ctx.catalog().ObjectById(c.default_object_id);
      if (o) rows.push_back(ConstraintRow(*o, c.column_id, c.default_sql));
    }
  }
  return rows;
}

Rows CheckConstraints(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ck : t.checks) {
      const ObjectInfo* o = ctx.catalog().ObjectById(ck.object_id);
      if (o) rows.push_back(ConstraintRow(*o, ck.column_id, ck.sql));
    }
  }
  return rows;
}

Columns ColumnColumns() {
  return {{"object_id", SqlType::Int()},
          {"name", Sysname()},
          {"column_id", SqlType::Int()},
          {"system_type_id", TinyInt()},
          {"user_type_id", SqlType::Int()},
          {"max_length", SmallInt()},
          {"precision", TinyInt()},
          {"scale", TinyInt()},
          {"collation_name", Sysname()},
          {"is_nullable", SqlType::Bit()},
          {"is_identity", SqlType::Bit()},
          {"is_computed", SqlType::Bit()},
          {"default_object_id", SqlType::Int()}};
}

Rows ColumnRows(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& c : t.columns) {
      int st = SystemTypeId(c.type);
      rows.push_back(
          {Int(tid), Str(c.name), Int(c.column_id), Value::Integer(TypeId::kTinyInt, st), Int(st),
           Value::Integer(TypeId::kSmallInt, ColumnMaxLength(c.type)),
           Value::Integer(TypeId::kTinyInt, ColumnPrecision(c.type)),
           Value::Integer(TypeId::kTinyInt, ColumnScale(c.type)),
           c.type.IsCharacter() ? Str(std::string(kServerCollation)) : Value::Null(Sysname()),
           Bit(c.nullable), Bit(c.identity), Bit(false), Int(c.default_object_id)});
    }
  }
  return rows;
}

Columns IndexColumns() {
  return {{"object_id", SqlType::Int()},        {"name", Sysname()},
          {"index_id", SqlType::Int()},         {"type", TinyInt()},
          {"type_desc", SqlType::NVarChar(60)}, {"is_unique", SqlType::Bit()},
          {"is_primary_key", SqlType::Bit()},   {"is_unique_constraint", SqlType::Bit()},
          {"ignore_dup_key", SqlType::Bit()},   {"is_disabled", SqlType::Bit()}};
}

// A table without a clustered index shows a HEAP row (index 0) before its indexes.
Rows Indexes(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    bool clustered = false;
    for (const auto& ix : t.indexes) clustered |= ix.clustered;
    if (!clustered) {
      rows.push_back({Int(tid), Value::Null(Sysname()), Int(0), Value::Integer(TypeId::kTinyInt, 0),
                      Value::NVarChar("HEAP"), Bit(false), Bit(false), Bit(false), Bit(false),
                      Bit(false)});
    }
    for (const auto& ix : t.indexes) {
      rows.push_back({Int(tid), Str(ix.name), Int(ix.index_id),
                      Value::Integer(TypeId::kTinyInt, ix.clustered ? 1 : 2),
                      Value::NVarChar(ix.clustered ? "CLUSTERED" : "NONCLUSTERED"), Bit(ix.unique),
                      Bit(ix.primary_key), Bit(ix.unique_constraint), Bit(false), Bit(false)});
    }
  }
  return rows;
}

Columns IndexColumnColumns() {
  return {{"object_id", SqlType::Int()},
          {"index_id", SqlType::Int()},
          {"index_column_id", SqlType::Int()},
          {"column_id", SqlType::Int()},
          {"key_ordinal", TinyInt()},
          {"is_descending_key", SqlType::Bit()},
          {"is_included_column", SqlType::Bit()}};
}

Rows IndexColumnRows(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ix : t.indexes) {
      int n = 0;
      for (const auto& k : ix.keys) {
        ++n;
        rows.push_back({Int(tid), Int(ix.index_id), Int(n), Int(k.column_id),
                        Value::Integer(TypeId::kTinyInt, n), Bit(k.descending), Bit(false)});
      }
      for (int c : ix.included) {
        ++n;
        rows.push_back({Int(tid), Int(ix.index_id), Int(n), Int(c),
                        Value::Integer(TypeId::kTinyInt, 0), Bit(false), Bit(true)});
      }
    }
  }
  return rows;
}

Columns ForeignKeyColumns() {
  return ObjectColumnsWith({{"referenced_object_id", SqlType::Int()},
                            {"key_index_id", SqlType::Int()},
                            {"is_disabled", SqlType::Bit()},
                            {"delete_referential_action", TinyInt()},
                            {"update_referential_action", TinyInt()}});
}

Rows ForeignKeys(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& fk : t.foreign_keys) {
      const ObjectInfo* o = ctx.catalog().ObjectById(fk.object_id);
      if (!o) continue;
      auto r = ObjectRow(*o);
      r.push_back(Int(fk.ref_table_id));
      r.push_back(NullInt());
      r.push_back(Bit(!fk.enabled));
      r.push_back(Value::Integer(TypeId::kTinyInt, static_cast<int>(fk.on_delete)));
      r.push_back(Value::Integer(TypeId::kTinyInt, static_cast<int>(fk.on_update)));
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns ForeignKeyColumnColumns() {
  return {{"constraint_object_id", SqlType::Int()}, {"constraint_column_id", SqlType::Int()},
          {"parent_object_id", SqlType::Int()},     {"parent_column_id", SqlType::Int()},
          {"referenced_object_id", SqlType::Int()}, {"referenced_column_id", SqlType::Int()}};
}

Rows ForeignKeyColumnRows(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& fk : t.foreign_keys) {
      for (size_t i = 0; i < fk.columns.size(); ++i) {
        rows.push_back({Int(fk.object_id), Int(static_cast<int64_t>(i) + 1), Int(tid),
                        Int(fk.columns[i]), Int(fk.ref_table_id), Int(fk.ref_columns[i])});
      }
    }
  }
  return rows;
}

Columns SqlModuleColumns() {
  return {{"object_id", SqlType::Int()}, {"definition", SqlType::NVarChar(SqlType::kMax)}};
}

Rows SqlModules(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type == ObjectType::kView || o.type == ObjectType::kScalarFunction ||
        o.type == ObjectType::kProcedure || o.type == ObjectType::kTrigger) {
      rows.push_back({Int(id), Value::NVarChar(o.definition)});
    }
  }
  return rows;
}

Columns SchemaColumns() {
  return {{"name", Sysname()}, {"schema_id", SqlType::Int()}, {"principal_id", SqlType::Int()}};
}

Rows Schemas(Context&) {
  return {{Str("dbo"), Int(1), Int(1)},
          {Str("INFORMATION_SCHEMA"), Int(3), Int(3)},
          {Str("sys"), Int(4), Int(4)}};
}

Columns DatabaseColumns() {
  return {{"name", Sysname()},
          {"database_id", SqlType::Int()},
          {"create_date", SqlType::DateTime()},
          {"state_desc", SqlType::NVarChar(60)}};
}

Rows Databases(Context& ctx) {
  Rows rows;
  if (!ctx.session->hooks) return rows;
  for (const auto& d : ctx.session->hooks->ListDatabases()) {
    rows.push_back({Str(d.name), Int(d.database_id), Date(d.created), Value::NVarChar("ONLINE")});
  }
  return rows;
}

Columns InfoTableColumns() {
  return {{"TABLE_CATALOG", Sysname()},
          {"TABLE_SCHEMA", Sysname()},
          {"TABLE_NAME", Sysname()},
          {"TABLE_TYPE", SqlType::VarChar(10)}};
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
          {"COLUMN_DEFAULT", SqlType::NVarChar(4000)},
          {"IS_NULLABLE", SqlType::VarChar(3)},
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
           c.default_sql.empty() ? Value::Null(SqlType::NVarChar(4000))
                                 : Value::NVarChar(c.default_sql),
           Value::VarChar(c.nullable ? "YES" : "NO"), Str(BaseTypeName(c.type)),
           chars ? Int(c.type.length) : NullInt(),
           num ? Value::Integer(TypeId::kTinyInt, ColumnPrecision(c.type)) : Value::Null(TinyInt()),
           num && !c.type.IsApproxNumeric() ? Int(c.type.scale) : NullInt()});
    }
  }
  return rows;
}

// One catalogue view: its schema and name (any letter case), its columns, its rows.
struct ViewEntry {
  std::string_view schema;
  std::string_view name;
  Columns (*columns)();
  Rows (*rows)(Context& ctx);
};

constexpr ViewEntry kViews[] = {
    {"sys", "objects", ObjectColumns, AllObjects},
    {"sys", "all_objects", ObjectColumns, AllObjects},
    {"sys", "tables", ObjectColumns, ObjectsOfType<ObjectType::kTable>},
    {"sys", "views", ObjectColumns, ObjectsOfType<ObjectType::kView>},
    {"sys", "procedures", ObjectColumns, ObjectsOfType<ObjectType::kProcedure>},
    {"sys", "triggers", TriggerColumns, Triggers},
    {"sys", "key_constraints", KeyConstraintColumns, KeyConstraints},
    {"sys", "default_constraints", ColumnConstraintColumns, DefaultConstraints},
    {"sys", "check_constraints", ColumnConstraintColumns, CheckConstraints},
    {"sys", "columns", ColumnColumns, ColumnRows},
    {"sys", "indexes", IndexColumns, Indexes},
    {"sys", "index_columns", IndexColumnColumns, IndexColumnRows},
    {"sys", "foreign_keys", ForeignKeyColumns, ForeignKeys},
    {"sys", "foreign_key_columns", ForeignKeyColumnColumns, ForeignKeyColumnRows},
    {"sys", "sql_modules", SqlModuleColumns, SqlModules},
    {"sys", "schemas", SchemaColumns, Schemas},
    {"sys", "databases", DatabaseColumns, Databases},
    {"INFORMATION_SCHEMA", "TABLES", InfoTableColumns, InfoTables},
    {"INFORMATION_SCHEMA", "COLUMNS", InfoColumnColumns, InfoColumns},
};

}  // namespace

bool FindSystemView(const ast::ObjectName& name, SystemView* out) {
  if (name.schema.empty()) return false;
  for (const ViewEntry& v : kViews) {
    if (!Is(name.schema, v.schema) || !Is(name.name, v.name)) continue;
    for (auto& [n, t] : v.columns()) {
      out->column_names.push_back(n);
      out->column_types.push_back(t);
    }
    out->generator = v.rows;
    return true;
  }
  return false;
}

}  // namespace engine
