// Metadata functions: OBJECT_ID, OBJECT_NAME, OBJECT_SCHEMA_NAME, OBJECT_DEFINITION, COL_LENGTH,
// IDENT_CURRENT, DB_NAME, TYPE_ID, TYPE_NAME. Names are looked up in the current database's
// catalogue, schema dbo.
#include "engine/common/ascii.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/catalog_facts.h"
#include "engine/execution/binding/functions/function_registry.h"

namespace engine {
namespace {

using namespace builtin;

// The table a one-, two- or three-part name denotes by its last part; null when none.
const TableDef* TableNamed(Context& ctx, const Value& name) {
  return ctx.catalog().FindTable(SplitMultipartName(Text(name)).back());
}

// OBJECT_ID(name [, type]): the object of a name whose schema (if given) is dbo and database (if
// given) the current one, of the given type code when there is one.
Value ObjectId(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(SqlType::Int());
  const ObjectInfo* o = FindObjectByMultipartName(ctx.catalog(), Text(a));
  if (!o) return Value::Null(SqlType::Int());
  if (f.args.size() > 1) {
    Value t = Arg(ctx, f, 1);
    if (!t.is_null()) {
      std::string want = TrimRight(UpperAscii(Text(t)));
      std::string have = TrimRight(ObjectTypeCode(o->type));
      if (want != have) return Value::Null(SqlType::Int());
    }
  }
  return Value::Int(o->object_id);
}

// The object of an id argument; null for NULL or an unknown id.
const ObjectInfo* ObjectOf(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return nullptr;
  return ctx.catalog().ObjectById(static_cast<int>(ConvertValue(a, SqlType::Int()).int_value()));
}

Value ObjectName(Context& ctx, const FunctionExpr& f) {
  const ObjectInfo* o = ObjectOf(ctx, f);
  if (!o) return Value::Null(f.type);
  return Value::NVarChar(o->name);
}

// Every object lives in the schema dbo.
Value ObjectSchemaName(Context& ctx, const FunctionExpr& f) {
  if (!ObjectOf(ctx, f)) return Value::Null(f.type);
  return Value::NVarChar("dbo");
}

// The system types by name. Their ids are sys.columns.system_type_id, except numeric's (108, the
// id of its own name) and sysname's (256, a user type id over nvarchar).
constexpr std::string_view kTypeNames[] = {
    "image",         "text",     "uniqueidentifier",
    "tinyint",       "smallint", "int",
    "smalldatetime", "real",     "money",
    "datetime",      "float",    "ntext",
    "bit",           "decimal",  "numeric",
    "smallmoney",    "bigint",   "varbinary",
    "varchar",       "binary",   "char",
    "nvarchar",      "nchar",    "sysname",
};

int TypeIdOfName(std::string_view name) {
  if (name == "numeric") return 108;
  if (name == "sysname") return 256;
  return SystemTypeId(*SqlType::FromName(name, {}));
}

// TYPE_ID(name): the id of a system type; NULL for another name.
Value TypeIdFn(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  const std::string name = TrimRight(Text(a));
  for (std::string_view n : kTypeNames) {
    if (CompareText(n, name) == 0) return Value::Int(TypeIdOfName(n));
  }
  return Value::Null(f.type);
}

// TYPE_NAME(id): the name of a system type's id; NULL for another id.
Value TypeNameFn(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  const int64_t want = ConvertValue(a, SqlType::BigInt()).int_value();
  for (std::string_view n : kTypeNames) {
    if (TypeIdOfName(n) == want) return Value::NVarChar(std::string(n));
  }
  return Value::Null(f.type);
}

SqlType NVarCharMax(const BoundArgs&) {
  return SqlType::NVarChar(SqlType::kMax);
}

Value ObjectDefinition(Context& ctx, const FunctionExpr& f) {
  const ObjectInfo* o = ObjectOf(ctx, f);
  if (!o || o->definition.empty()) return Value::Null(f.type);
  return Value::String(o->definition, f.type);
}

// COL_LENGTH(table, column): the column's defined length in bytes, as sys.columns.max_length.
Value ColLength(Context& ctx, const FunctionExpr& f) {
  Value t = Arg(ctx, f, 0), c = Arg(ctx, f, 1);
  if (t.is_null() || c.is_null()) return Value::Null(f.type);
  const TableDef* def = TableNamed(ctx, t);
  if (!def) return Value::Null(f.type);
  int pos = def->ColumnPos(Text(c));
  if (pos < 0) return Value::Null(f.type);
  const SqlType& type = def->columns[static_cast<size_t>(pos)].type;
  return Value::Integer(TypeId::kSmallInt, ColumnMaxLength(type));
}

// IDENT_CURRENT(table): the last identity value made for the table, its seed before any.
Value IdentCurrent(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  const TableDef* t = TableNamed(ctx, a);
  if (!t) return Value::Null(f.type);
  std::optional<int64_t> v = ctx.catalog().CurrentIdentity(t->object_id);
  if (!v && t->IdentityPos() >= 0) v = t->columns[static_cast<size_t>(t->IdentityPos())].seed;
  if (!v) return Value::Null(f.type);
  return Value::Decimal(*v, 38, 0);
}

// DB_NAME([id]): the current database's name (the id is not looked at).
Value DbName(Context& ctx, const FunctionExpr&) {
  return Value::NVarChar(ctx.catalog().database_name());
}

constexpr BuiltinFunction kFunctions[] = {
    {"OBJECT_ID", 1, 2, builtin::Int, ObjectId},
    {"OBJECT_NAME", 1, 2, builtin::Sysname, ObjectName},
    {"OBJECT_SCHEMA_NAME", 1, 2, builtin::Sysname, ObjectSchemaName},
    {"TYPE_ID", 1, 1, builtin::Int, TypeIdFn},
    {"TYPE_NAME", 1, 1, builtin::Sysname, TypeNameFn},
    {"OBJECT_DEFINITION", 1, 1, NVarCharMax, ObjectDefinition},
    {"COL_LENGTH", 2, 2, builtin::SmallInt, ColLength},
    {"IDENT_CURRENT", 1, 1, builtin::Decimal38, IdentCurrent},
    {"DB_NAME", 0, 1, builtin::Sysname, DbName},
};

}  // namespace

std::span<const BuiltinFunction> MetadataFunctions() {
  return kFunctions;
}

}  // namespace engine
