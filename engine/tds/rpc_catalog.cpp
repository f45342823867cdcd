// The catalogue procedures ODBC drivers call: sp_tables (SQLTables), sp_columns (SQLColumns) and
// sp_datatype_info / sp_datatype_info_100 (SQLGetTypeInfo), with their documented result columns.
// Tables and columns are read through INFORMATION_SCHEMA on the session, with the request's
// patterns bound as variables; what ODBC says of each type is one table, kOdbcTypes.
#include <algorithm>
#include <optional>
#include <string_view>

#include "engine/common/ascii.h"
#include "engine/server/server.h"
#include "engine/tds/rpc.h"
#include "engine/types/operations.h"

namespace engine::tds {
namespace {

constexpr int32_t kLong = 2147483647;  // the size ODBC reports for (max), text and image

// What ODBC reports for one of the engine's types; the rows go by DATA_TYPE, as SQLGetTypeInfo
// lists them. `size` is the precision of fixed types and
// the largest declarable length of sized ones; `bytes` the transfer size of fixed types.
struct OdbcType {
  TypeId id;
  std::string_view name;
  int16_t data_type;  // SQL_BIT -7, SQL_TINYINT -6, SQL_BIGINT -5, SQL_LONGVARBINARY -4, ...
  int32_t size;
  int32_t bytes;  // 0: from the declared length
  int16_t radix;  // 0: NULL (not a number)
  std::optional<int16_t> min_scale, max_scale;
  std::string_view prefix, suffix, create_params;
  int16_t searchable;  // 0 none, 1 LIKE only, 3 all comparisons
  uint8_t ss_type;     // the server's own code of the type (TDS's nullable form)
};

constexpr int16_t kDateTimeSqlType = 9;  // SQL_DATETIME, with subcode 3 (timestamp)

constexpr OdbcType kOdbcTypes[] = {
    {TypeId::kUniqueIdentifier, "uniqueidentifier", -11, 36, 16, 0, {}, {}, "'", "'", "", 3, 0},
    {TypeId::kNText, "ntext", -10, 1073741823, kLong - 1, 0, {}, {}, "N'", "'", "", 1, 35},
    {TypeId::kNVarChar, "nvarchar", -9, 4000, 0, 0, {}, {}, "N'", "'", "max length", 3, 39},
    {TypeId::kNChar, "nchar", -8, 4000, 0, 0, {}, {}, "N'", "'", "length", 3, 47},
    {TypeId::kBit, "bit", -7, 1, 1, 0, {}, {}, "", "", "", 3, 50},
    {TypeId::kTinyInt, "tinyint", -6, 3, 1, 10, 0, 0, "", "", "", 3, 38},
    {TypeId::kBigInt, "bigint", -5, 19, 8, 10, 0, 0, "", "", "", 3, 38},
    {TypeId::kImage, "image", -4, kLong, kLong, 0, {}, {}, "0x", "", "", 0, 34},
    {TypeId::kVarBinary, "varbinary", -3, 8000, 0, 0, {}, {}, "0x", "", "max length", 3, 37},
    {TypeId::kBinary, "binary", -2, 8000, 0, 0, {}, {}, "0x", "", "length", 3, 45},
    {TypeId::kText, "text", -1, kLong, kLong, 0, {}, {}, "'", "'", "", 1, 35},
    {TypeId::kChar, "char", 1, 8000, 0, 0, {}, {}, "'", "'", "length", 3, 47},
    {TypeId::kDecimal, "decimal", 3, 38, 0, 10, 0, 38, "", "", "precision,scale", 3, 106},
    {TypeId::kMoney, "money", 3, 19, 21, 10, 4, 4, "$", "", "", 3, 110},
    {TypeId::kSmallMoney, "smallmoney", 3, 10, 12, 10, 4, 4, "$", "", "", 3, 110},
    {TypeId::kInt, "int", 4, 10, 4, 10, 0, 0, "", "", "", 3, 38},
    {TypeId::kSmallInt, "smallint", 5, 5, 2, 10, 0, 0, "", "", "", 3, 38},
    {TypeId::kFloat, "float", 6, 53, 8, 2, {}, {}, "", "", "", 3, 109},
    {TypeId::kReal, "real", 7, 24, 4, 2, {}, {}, "", "", "", 3, 109},
    {TypeId::kDateTime, "datetime", 11, 23, 16, 0, 3, 3, "'", "'", "", 3, 111},
    {TypeId::kSmallDateTime, "smalldatetime", 11, 16, 16, 0, 0, 0, "'", "'", "", 3, 111},
    {TypeId::kVarChar, "varchar", 12, 8000, 0, 0, {}, {}, "'", "'", "max length", 3, 39},
};

const OdbcType* FindOdbcType(TypeId id) {
  for (const OdbcType& t : kOdbcTypes) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

SqlType Sysname() {
  return SqlType::NVarChar(128);
}
SqlType SmallIntType() {
  return SqlType::Of(TypeId::kSmallInt);
}
Value SmallInt(int64_t v) {
  return Value::Integer(TypeId::kSmallInt, v);
}
Value NullSmallInt() {
  return Value::Null(SmallIntType());
}
Value OptSmallInt(std::optional<int16_t> v) {
  return v ? SmallInt(*v) : NullSmallInt();
}
Value NullInt() {
  return Value::Null(SqlType::Int());
}
Value VarChar(std::string_view s, int32_t length) {
  return s.empty() ? Value::Null(SqlType::VarChar(length))
                   : Value::String(std::string(s), SqlType::VarChar(length));
}

// A named or positional argument of the request: by name when sent by name, else by position.
const Value* Argument(const RpcRequest& r, size_t position, std::string_view name) {
  for (size_t i = 0; i < r.params.size(); ++i) {
    const RpcParameter& p = r.params[i];
    bool match = p.name.empty() ? i == position : CompareText(p.name, name) == 0;
    if (match && !p.is_default) return &p.value;
  }
  return nullptr;
}

// A LIKE pattern argument: '%' when absent or NULL.
Value Pattern(const RpcRequest& r, size_t position, std::string_view name) {
  const Value* v = Argument(r, position, name);
  if (!v || v->is_null()) return Value::NVarChar("%");
  return Value::NVarChar(FormatAsText(*v));
}

// Runs a catalogue query; its rows, or nullopt after its errors went to `out`.
std::optional<std::vector<std::vector<Value>>> Query(Session& session, const std::string& sql,
                                                     const std::vector<Parameter>& params,
                                                     RpcResponse& out) {
  CollectingSink sink;
  bool ok = session.Execute(sql, sink, params);
  for (const SqlError& e : sink.errors) out.Error(e);
  if (!ok) return std::nullopt;
  if (sink.result_sets.empty()) return std::vector<std::vector<Value>>{};
  return std::move(sink.result_sets[0].rows);
}

// The rows INFORMATION_SCHEMA.COLUMNS would give for the columns of the views that match the
// request's patterns: each view's result columns as a SELECT of it describes them, nullable, in
// their order. Nullopt after an error went to `out`.
std::optional<std::vector<std::vector<Value>>> ViewColumnRows(
    Session& session, const std::vector<Parameter>& patterns, RpcResponse& out) {
  std::optional<std::vector<std::vector<Value>>> views =
      Query(session,
            "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS WHERE "
            "TABLE_NAME LIKE @__name AND TABLE_SCHEMA LIKE @__owner AND TABLE_CATALOG LIKE "
            "@__qualifier",
            patterns, out);
  if (!views) return std::nullopt;
  const auto bracketed = [](const std::string& name) {
    std::string quoted = "[";
    for (char c : name) quoted += c == ']' ? std::string("]]") : std::string(1, c);
    return quoted + "]";
  };
  std::vector<std::vector<Value>> rows;
  for (const std::vector<Value>& view : *views) {
    CollectingSink sink;
    if (!session.Execute(
            "SELECT TOP (0) * FROM " + bracketed(view[1].str()) + "." + bracketed(view[2].str()),
            sink, {}) ||
        sink.result_sets.empty()) {
      continue;  // a view that no longer binds has no columns to list
    }
    const std::vector<ColumnInfo>& columns = sink.result_sets[0].columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      std::optional<std::vector<std::vector<Value>>> match =
          Query(session, "SELECT 1 WHERE @__c LIKE @__column",
                {{"@__c", Value::NVarChar(columns[i].name)}, patterns.back()}, out);
      if (!match) return std::nullopt;
      if (match->empty()) continue;
      const SqlType& t = columns[i].type;
      const bool sized = t.IsCharacter() || t.IsBinary();
      rows.push_back({view[0], view[1], view[2], Value::NVarChar(columns[i].name),
                      Value::NVarChar(t.Name()), sized ? Value::Int(t.length) : NullInt(),
                      Value::Integer(TypeId::kTinyInt, t.precision), Value::Int(t.scale),
                      Value::NVarChar("YES"), Value::Null(SqlType::NVarChar(4000)),
                      Value::Int(static_cast<int64_t>(i + 1))});
    }
  }
  return rows;
}

// The procedure's one result set, then its return status (0).
void Send(RpcResponse& out, const std::vector<ColumnInfo>& columns,
          const std::vector<std::vector<Value>>& rows) {
  out.BeginResultSet(columns);
  for (const auto& row : rows) out.Row(row);
  out.EndResultSet();
  out.RowsAffected(static_cast<int64_t>(rows.size()));
  out.ReturnStatus(0);
}

}  // namespace

// sp_tables [@table_name], [@table_owner], [@table_qualifier], [@table_type "'TABLE','VIEW'"]
bool RpcDispatcher::Tables(const RpcRequest& request, RpcResponse& out) {
  bool tables = true;
  bool views = true;
  if (const Value* types = Argument(request, 3, "@table_type"); types && !types->is_null()) {
    std::string list = UpperAscii(FormatAsText(*types));
    tables = list.find("'TABLE'") != std::string::npos;
    views = list.find("'VIEW'") != std::string::npos;
  }
  std::optional<std::vector<std::vector<Value>>> rows = Query(
      session_,
      "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES "
      "WHERE TABLE_NAME LIKE @__name AND TABLE_SCHEMA LIKE @__owner AND TABLE_CATALOG LIKE "
      "@__qualifier ORDER BY TABLE_TYPE, TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME",
      {{"@__name", Pattern(request, 0, "@table_name")},
       {"@__owner", Pattern(request, 1, "@table_owner")},
       {"@__qualifier", Pattern(request, 2, "@table_qualifier")}},
      out);
  if (!rows) return false;
  std::vector<std::vector<Value>> result;
  for (auto& row : *rows) {
    bool is_view = row[3].str() == "VIEW";
    if (is_view ? !views : !tables) continue;
    result.push_back(
        {row[0], row[1], row[2], VarChar(is_view ? "VIEW" : "TABLE", 32), VarChar("", 254)});
  }
  Send(out,
       {{"TABLE_QUALIFIER", Sysname()},
        {"TABLE_OWNER", Sysname()},
        {"TABLE_NAME", Sysname()},
        {"TABLE_TYPE", SqlType::VarChar(32)},
        {"REMARKS", SqlType::VarChar(254)}},
       result);
  return true;
}

// sp_columns @table_name, [@table_owner], [@table_qualifier], [@column_name], [@ODBCVer]
bool RpcDispatcher::Columns(const RpcRequest& request, RpcResponse& out) {
  const std::vector<Parameter> patterns = {
      {"@__name", Pattern(request, 0, "@table_name")},
      {"@__owner", Pattern(request, 1, "@table_owner")},
      {"@__qualifier", Pattern(request, 2, "@table_qualifier")},
      {"@__column", Pattern(request, 3, "@column_name")}};
  std::optional<std::vector<std::vector<Value>>> rows = Query(
      session_,
      "SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, DATA_TYPE, "
      "CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT, "
      "ORDINAL_POSITION FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME LIKE @__name AND "
      "TABLE_SCHEMA LIKE @__owner AND TABLE_CATALOG LIKE @__qualifier AND COLUMN_NAME LIKE "
      "@__column ORDER BY TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, ORDINAL_POSITION",
      patterns, out);
  if (!rows) return false;
  // The engine's INFORMATION_SCHEMA.COLUMNS holds tables' columns; views' are added here.
  std::optional<std::vector<std::vector<Value>>> view_rows =
      ViewColumnRows(session_, patterns, out);
  if (!view_rows) return false;
  if (!view_rows->empty()) {
    rows->insert(rows->end(), view_rows->begin(), view_rows->end());
    std::stable_sort(rows->begin(), rows->end(), [](const auto& a, const auto& b) {
      for (size_t k = 0; k < 3; ++k) {
        if (int c = CompareText(a[k].str(), b[k].str()); c != 0) return c < 0;
      }
      return a[10].int_value() < b[10].int_value();
    });
  }
  std::vector<std::vector<Value>> result;
  for (auto& row : *rows) {
    std::optional<SqlType> declared = SqlType::FromName(row[4].str(), {});
    const OdbcType* t = declared ? FindOdbcType(declared->id) : nullptr;
    if (!t) continue;
    // Sized types: their declared length (characters; (max) as 2^31-1); decimal its precision.
    bool sized = t->bytes == 0 && t->id != TypeId::kDecimal;
    bool unicode = declared->IsUnicode();
    int64_t length = sized && !row[5].is_null() ? row[5].int_value() : 0;
    bool max = sized && length < 0;
    int64_t precision = max                         ? (unicode ? kLong / 2 : kLong)
                        : sized                     ? length
                        : t->id == TypeId::kDecimal ? row[6].int_value()
                                                    : t->size;
    int64_t octets = max ? kLong : sized ? length * (unicode ? 2 : 1) : 0;
    int64_t transfer = sized ? octets : t->id == TypeId::kDecimal ? precision + 2 : t->bytes;
    bool has_scale = t->min_scale.has_value();
    bool is_datetime = t->data_type == 11;
    bool nullable = row[8].str() == "YES";
    bool character = declared->IsCharacter() || declared->IsBinary();
    result.push_back({
        row[0],
        row[1],
        row[2],
        row[3],
        SmallInt(t->data_type),
        Value::String(std::string(t->name), Sysname()),
        Value::Int(precision),
        Value::Int(transfer),
        has_scale ? SmallInt(t->id == TypeId::kDecimal ? row[7].int_value() : *t->min_scale)
                  : NullSmallInt(),
        t->radix ? SmallInt(t->radix) : NullSmallInt(),
        SmallInt(nullable ? 1 : 0),
        VarChar("", 254),
        row[9],
        SmallInt(is_datetime ? kDateTimeSqlType : t->data_type),
        is_datetime ? SmallInt(3) : NullSmallInt(),
        character ? Value::Int(octets ? octets : transfer) : NullInt(),
        row[10],
        VarChar(nullable ? "YES" : "NO", 254),
        Value::Integer(TypeId::kTinyInt, t->ss_type),
    });
  }
  Send(out,
       {{"TABLE_QUALIFIER", Sysname()},
        {"TABLE_OWNER", Sysname()},
        {"TABLE_NAME", Sysname()},
        {"COLUMN_NAME", Sysname()},
        {"DATA_TYPE", SmallIntType()},
        {"TYPE_NAME", Sysname()},
        {"PRECISION", SqlType::Int()},
        {"LENGTH", SqlType::Int()},
        {"SCALE", SmallIntType()},
        {"RADIX", SmallIntType()},
        {"NULLABLE", SmallIntType()},
        {"REMARKS", SqlType::VarChar(254)},
        {"COLUMN_DEF", SqlType::NVarChar(4000)},
        {"SQL_DATA_TYPE", SmallIntType()},
        {"SQL_DATETIME_SUB", SmallIntType()},
        {"CHAR_OCTET_LENGTH", SqlType::Int()},
        {"ORDINAL_POSITION", SqlType::Int()},
        {"IS_NULLABLE", SqlType::VarChar(254)},
        {"SS_DATA_TYPE", SqlType::Of(TypeId::kTinyInt)}},
       result);
  return true;
}

// sp_datatype_info [@data_type = 0 (all)], [@ODBCVer]: one row per type, as SQLGetTypeInfo.
bool RpcDispatcher::DatatypeInfo(const RpcRequest& request, RpcResponse& out) {
  int64_t wanted = 0;
  if (const Value* v = Argument(request, 0, "@data_type"); v && !v->is_null()) {
    wanted = ConvertValue(*v, SqlType::Int()).int_value();
  }
  std::vector<std::vector<Value>> result;
  for (const OdbcType& t : kOdbcTypes) {
    if (wanted != 0 && t.data_type != wanted) continue;
    bool number = t.radix != 0;
    bool is_datetime = t.data_type == 11;
    result.push_back({
        Value::String(std::string(t.name), Sysname()),
        SmallInt(t.data_type),
        Value::Int(t.size),
        VarChar(t.prefix, 32),
        VarChar(t.suffix, 32),
        VarChar(t.create_params, 32),
        SmallInt(1),
        SmallInt(0),
        SmallInt(t.searchable),
        number ? SmallInt(t.id == TypeId::kTinyInt ? 1 : 0) : NullSmallInt(),
        SmallInt(t.id == TypeId::kMoney || t.id == TypeId::kSmallMoney ? 1 : 0),
        number ? SmallInt(0) : NullSmallInt(),
        Value::String(std::string(t.name), Sysname()),
        OptSmallInt(t.min_scale),
        OptSmallInt(t.max_scale),
        SmallInt(is_datetime ? kDateTimeSqlType : t.data_type),
        is_datetime ? SmallInt(3) : NullSmallInt(),
        number ? Value::Int(t.radix) : NullInt(),
        NullSmallInt(),
    });
  }
  Send(out,
       {{"TYPE_NAME", Sysname()},
        {"DATA_TYPE", SmallIntType()},
        {"COLUMN_SIZE", SqlType::Int()},
        {"LITERAL_PREFIX", SqlType::VarChar(32)},
        {"LITERAL_SUFFIX", SqlType::VarChar(32)},
        {"CREATE_PARAMS", SqlType::VarChar(32)},
        {"NULLABLE", SmallIntType()},
        {"CASE_SENSITIVE", SmallIntType()},
        {"SEARCHABLE", SmallIntType()},
        {"UNSIGNED_ATTRIBUTE", SmallIntType()},
        {"FIXED_PREC_SCALE", SmallIntType()},
        {"AUTO_UNIQUE_VALUE", SmallIntType()},
        {"LOCAL_TYPE_NAME", Sysname()},
        {"MINIMUM_SCALE", SmallIntType()},
        {"MAXIMUM_SCALE", SmallIntType()},
        {"SQL_DATA_TYPE", SmallIntType()},
        {"SQL_DATETIME_SUB", SmallIntType()},
        {"NUM_PREC_RADIX", SqlType::Int()},
        {"INTERVAL_PRECISION", SmallIntType()}},
       result);
  return true;
}

}  // namespace engine::tds
