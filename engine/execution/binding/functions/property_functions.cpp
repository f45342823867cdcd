// The property functions: SERVERPROPERTY, DATABASEPROPERTYEX, OBJECTPROPERTY, COLUMNPROPERTY.
// Each takes a property name; an unknown name, or one that does not apply, gives NULL. A
// property's value is a number or a text: the call is typed by its property when that is a
// constant, nvarchar otherwise (a number then comes back as its text).
#include <optional>

#include "engine/common/ascii.h"
#include "engine/common/computer_name.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/catalog_facts.h"
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/binding/functions/server_identity.h"

namespace engine {
namespace {

using namespace builtin;
namespace id = server_identity;

enum class Kind { kInt, kText };

struct Property {
  std::string_view name;  // as the caller writes it, compared without letter case
  Kind kind;
};

// A property's row in `table`, by the text of a constant argument; nullopt when the argument
// is not a constant or names no property.
template <size_t N>
std::optional<Property> ConstantProperty(const BoundExpr& e, const Property (&table)[N]) {
  if (e.kind != BoundKind::kConstant) return std::nullopt;
  const Value& v = static_cast<const ConstantExpr&>(e).value;
  if (v.is_null()) return std::nullopt;
  const std::string name = TrimRight(Text(v));
  for (const Property& p : table) {
    if (CompareText(p.name, name) == 0) return p;
  }
  return std::nullopt;
}

constexpr int32_t kTextLength = 4000;

template <size_t N>
SqlType PropertyType(const BoundExpr& e, const Property (&table)[N]) {
  std::optional<Property> p = ConstantProperty(e, table);
  if (p && p->kind == Kind::kInt) return SqlType::Int();
  return SqlType::NVarChar(kTextLength);
}

// A property's value as the call's type.
Value Result(const FunctionExpr& f, std::optional<Value> v) {
  if (!v || v->is_null()) return Value::Null(f.type);
  return ConvertValue(*v, f.type);
}

Value Flag(bool b) {
  return Value::Int(b ? 1 : 0);
}

// ---- SERVERPROPERTY ------------------------------------------------------------------------

constexpr Property kServerProperties[] = {
    {"ProductVersion", Kind::kText},
    {"ProductLevel", Kind::kText},
    {"Edition", Kind::kText},
    {"EngineEdition", Kind::kInt},
    {"MachineName", Kind::kText},
    {"ServerName", Kind::kText},
    {"InstanceName", Kind::kText},
    {"Collation", Kind::kText},
    {"IsIntegratedSecurityOnly", Kind::kInt},
    {"InstanceDefaultDataPath", Kind::kText},
    {"InstanceDefaultLogPath", Kind::kText},
    {"InstanceDefaultBackupPath", Kind::kText},
};

SqlType ServerPropertyType(const BoundArgs& args) {
  return PropertyType(*args[0], kServerProperties);
}

std::optional<Value> ServerProperty(Context& ctx, std::string_view name) {
  auto is = [&](std::string_view p) { return CompareText(p, name) == 0; };
  ServerHooks* hooks = ctx.session->hooks;
  // A named instance's server name ends with a backslash and the instance's name.
  const std::string server = hooks ? hooks->ServerName() : "";
  const size_t slash = server.find('\\');
  if (is("ProductVersion")) return Value::NVarChar(std::string(id::kProductVersion));
  if (is("ProductLevel")) return Value::NVarChar(std::string(id::kProductLevel));
  if (is("Edition")) return Value::NVarChar(std::string(id::kEdition));
  if (is("EngineEdition")) return Value::Int(id::kEngineEdition);
  if (is("ServerName")) return Value::NVarChar(server);
  if (is("MachineName")) return Value::NVarChar(ComputerName());
  if (is("InstanceName")) {
    if (slash == std::string::npos) return std::nullopt;
    return Value::NVarChar(server.substr(slash + 1));
  }
  if (is("Collation")) return Value::NVarChar(std::string(kDatabaseCollation));
  if (is("IsIntegratedSecurityOnly")) return Value::Int(0);  // SQL logins are accepted too
  if (is("InstanceDefaultDataPath") || is("InstanceDefaultLogPath") ||
      is("InstanceDefaultBackupPath")) {
    // Data, log and backups all live in the instance's own folder.
    std::string dir = hooks ? hooks->InstanceDirectory() : "";
    if (dir.empty()) return std::nullopt;
    if (dir.back() != '/') dir += '/';
    return Value::NVarChar(dir);
  }
  return std::nullopt;
}

Value ServerPropertyFn(Context& ctx, const FunctionExpr& f) {
  Value p = Arg(ctx, f, 0);
  if (p.is_null()) return Value::Null(f.type);
  return Result(f, ServerProperty(ctx, TrimRight(Text(p))));
}

// ---- DATABASEPROPERTYEX --------------------------------------------------------------------

constexpr Property kDatabaseProperties[] = {
    {"Collation", Kind::kText},     {"Status", Kind::kText},     {"Recovery", Kind::kText},
    {"Updateability", Kind::kText}, {"UserAccess", Kind::kText}, {"Version", Kind::kInt},
};

SqlType DatabasePropertyType(const BoundArgs& args) {
  return PropertyType(*args[1], kDatabaseProperties);
}

// Whether the instance has a database of that name (the current one always counts).
bool DatabaseExists(Context& ctx, const std::string& name) {
  if (CompareText(name, ctx.catalog().database_name()) == 0) return true;
  if (!ctx.session->hooks) return false;
  for (const auto& row : ctx.session->hooks->ListDatabases()) {
    if (CompareText(row.name, name) == 0) return true;
  }
  return false;
}

// Every database of the instance is online, read-write, open to many users, in the simple
// recovery model (the page store keeps no log to back up).
std::optional<Value> DatabaseProperty(std::string_view name) {
  auto is = [&](std::string_view p) { return CompareText(p, name) == 0; };
  if (is("Collation")) return Value::NVarChar(std::string(kDatabaseCollation));
  if (is("Status")) return Value::NVarChar("ONLINE");
  if (is("Recovery")) return Value::NVarChar("SIMPLE");
  if (is("Updateability")) return Value::NVarChar("READ_WRITE");
  if (is("UserAccess")) return Value::NVarChar("MULTI_USER");
  if (is("Version")) return Value::Int(id::kDatabaseVersion);
  return std::nullopt;
}

Value DatabasePropertyFn(Context& ctx, const FunctionExpr& f) {
  Value db = Arg(ctx, f, 0), p = Arg(ctx, f, 1);
  if (db.is_null() || p.is_null()) return Value::Null(f.type);
  if (!DatabaseExists(ctx, TrimRight(Text(db)))) return Value::Null(f.type);
  return Result(f, DatabaseProperty(TrimRight(Text(p))));
}

// ---- OBJECTPROPERTY ------------------------------------------------------------------------

constexpr Property kObjectProperties[] = {
    {"IsUserTable", Kind::kInt},
    {"IsTable", Kind::kInt},
    {"IsView", Kind::kInt},
    {"IsProcedure", Kind::kInt},
    {"IsTrigger", Kind::kInt},
    {"IsScalarFunction", Kind::kInt},
    {"IsTableFunction", Kind::kInt},
    {"IsInlineFunction", Kind::kInt},
    {"IsConstraint", Kind::kInt},
    {"IsPrimaryKey", Kind::kInt},
    {"IsForeignKey", Kind::kInt},
    {"IsCheckCnst", Kind::kInt},
    {"IsDefaultCnst", Kind::kInt},
    {"IsUniqueCnst", Kind::kInt},
    {"IsMSShipped", Kind::kInt},
    {"IsSystemTable", Kind::kInt},
    {"OwnerId", Kind::kInt},
    {"TableHasIdentity", Kind::kInt},
    {"TableHasPrimaryKey", Kind::kInt},
    {"TableHasForeignKey", Kind::kInt},
};

SqlType ObjectPropertyType(const BoundArgs& args) {
  return PropertyType(*args[1], kObjectProperties);
}

std::optional<Value> ObjectProperty(Context& ctx, const ObjectInfo& o, std::string_view name) {
  auto is = [&](std::string_view p) { return CompareText(p, name) == 0; };
  const ObjectType t = o.type;
  if (is("IsUserTable") || is("IsTable")) return Flag(t == ObjectType::kTable);
  if (is("IsView")) return Flag(t == ObjectType::kView);
  if (is("IsProcedure")) return Flag(t == ObjectType::kProcedure);
  if (is("IsTrigger")) return Flag(t == ObjectType::kTrigger);
  if (is("IsScalarFunction")) return Flag(t == ObjectType::kScalarFunction);
  if (is("IsTableFunction") || is("IsInlineFunction")) return Flag(false);
  if (is("IsPrimaryKey")) return Flag(t == ObjectType::kPrimaryKey);
  if (is("IsForeignKey")) return Flag(t == ObjectType::kForeignKey);
  if (is("IsCheckCnst")) return Flag(t == ObjectType::kCheck);
  if (is("IsDefaultCnst")) return Flag(t == ObjectType::kDefault);
  if (is("IsUniqueCnst")) return Flag(t == ObjectType::kUniqueConstraint);
  if (is("IsConstraint")) {
    return Flag(t == ObjectType::kPrimaryKey || t == ObjectType::kForeignKey ||
                t == ObjectType::kCheck || t == ObjectType::kDefault ||
                t == ObjectType::kUniqueConstraint);
  }
  if (is("IsMSShipped") || is("IsSystemTable")) return Flag(false);
  if (is("OwnerId")) return Value::Int(1);  // dbo
  // The table properties apply to tables only.
  const TableDef* table = t == ObjectType::kTable ? ctx.catalog().TableById(o.object_id) : nullptr;
  if (is("TableHasIdentity")) return table ? Flag(table->IdentityPos() >= 0) : Value();
  if (is("TableHasPrimaryKey")) return table ? Flag(table->PrimaryKey() != nullptr) : Value();
  if (is("TableHasForeignKey")) return table ? Flag(!table->foreign_keys.empty()) : Value();
  return std::nullopt;
}

Value ObjectPropertyFn(Context& ctx, const FunctionExpr& f) {
  Value oid = Arg(ctx, f, 0), p = Arg(ctx, f, 1);
  if (oid.is_null() || p.is_null()) return Value::Null(f.type);
  const ObjectInfo* o =
      ctx.catalog().ObjectById(static_cast<int>(ConvertValue(oid, SqlType::Int()).int_value()));
  if (!o) return Value::Null(f.type);
  return Result(f, ObjectProperty(ctx, *o, TrimRight(Text(p))));
}

// ---- COLUMNPROPERTY ------------------------------------------------------------------------

constexpr Property kColumnProperties[] = {
    {"AllowsNull", Kind::kInt}, {"IsIdentity", Kind::kInt}, {"Precision", Kind::kInt},
    {"Scale", Kind::kInt},      {"IsComputed", Kind::kInt}, {"ColumnId", Kind::kInt},
};

SqlType ColumnPropertyType(const BoundArgs& args) {
  return PropertyType(*args[2], kColumnProperties);
}

// Precision: a number's digits, a text's or binary's length (-1 for MAX), in characters.
std::optional<Value> ColumnProperty(const ColumnDef& c, std::string_view name) {
  auto is = [&](std::string_view p) { return CompareText(p, name) == 0; };
  if (is("AllowsNull")) return Flag(c.nullable);
  if (is("IsIdentity")) return Flag(c.identity);
  if (is("IsComputed")) return Flag(false);
  if (is("ColumnId")) return Value::Int(c.column_id);
  if (is("Precision")) {
    if (c.type.IsCharacter() || c.type.IsBinary()) return Value::Int(c.type.length);
    if (c.type.id == TypeId::kUniqueIdentifier) return Value::Int(36);
    return Value::Int(TypePrecision(c.type));
  }
  if (is("Scale")) {
    if (c.type.id == TypeId::kDecimal) return Value::Int(c.type.scale);
    if (c.type.id == TypeId::kMoney || c.type.id == TypeId::kSmallMoney) return Value::Int(4);
    if (c.type.id == TypeId::kDateTime) return Value::Int(3);
    if (c.type.IsNumeric()) return Value::Int(0);
    return Value::Null(SqlType::Int());
  }
  return std::nullopt;
}

Value ColumnPropertyFn(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> v = Args(ctx, f);
  if (AnyNull(v)) return Value::Null(f.type);
  const TableDef* table =
      ctx.catalog().TableById(static_cast<int>(ConvertValue(v[0], SqlType::Int()).int_value()));
  if (!table) return Value::Null(f.type);
  const int pos = table->ColumnPos(TrimRight(Text(v[1])));
  if (pos < 0) return Value::Null(f.type);
  return Result(f, ColumnProperty(table->columns[static_cast<size_t>(pos)], TrimRight(Text(v[2]))));
}

constexpr BuiltinFunction kFunctions[] = {
    {"SERVERPROPERTY", 1, 1, ServerPropertyType, ServerPropertyFn},
    {"DATABASEPROPERTYEX", 2, 2, DatabasePropertyType, DatabasePropertyFn},
    {"OBJECTPROPERTY", 2, 2, ObjectPropertyType, ObjectPropertyFn},
    {"COLUMNPROPERTY", 3, 3, ColumnPropertyType, ColumnPropertyFn},
};

}  // namespace

std::span<const BuiltinFunction> PropertyFunctions() {
  return kFunctions;
}

}  // namespace engine
