// The rows of the catalogue-view table (system_views.cpp): a view's schema and name, its columns
// and the function that computes its rows from the catalogue, with the value helpers the view
// families share. Internal to engine/execution/binding.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/catalog_facts.h"

namespace engine::views {

using Rows = std::vector<std::vector<Value>>;
using Columns = std::vector<std::pair<std::string, SqlType>>;

// One catalogue view: its schema and name (any letter case), its columns, its rows.
struct ViewEntry {
  std::string_view schema;
  std::string_view name;
  Columns (*columns)();
  Rows (*rows)(Context& ctx);
};

// The INFORMATION_SCHEMA family (information_schema_views.cpp).
std::span<const ViewEntry> InformationSchemaViews();

inline SqlType Sysname() {
  return SqlType::NVarChar(128);
}
inline SqlType Char2() {
  return {TypeId::kChar, 2, 0, 0};
}
inline SqlType TinyInt() {
  return SqlType::Of(TypeId::kTinyInt);
}
inline SqlType SmallInt() {
  return SqlType::Of(TypeId::kSmallInt);
}
inline Value Str(std::string s) {
  return Value::String(std::move(s), Sysname());
}
inline Value Int(int64_t v) {
  return Value::Int(v);
}
inline Value Tiny(int64_t v) {
  return Value::Integer(TypeId::kTinyInt, v);
}
inline Value Small(int64_t v) {
  return Value::Integer(TypeId::kSmallInt, v);
}
inline Value Bit(bool b) {
  return Value::Bit(b);
}
inline Value NullOf(SqlType t) {
  return Value::Null(t);
}
inline Value NullInt() {
  return Value::Null(SqlType::Int());
}
inline Value NullName() {
  return Value::Null(Sysname());
}
inline Value Date(int64_t ticks) {
  return Value::DateTime(ticks);
}
// A varchar or nvarchar value of the column's declared type.
inline Value Text(std::string s, SqlType t) {
  return Value::String(std::move(s), t);
}

// The only schema that holds user objects.
inline constexpr const char* kDbo = "dbo";

}  // namespace engine::views
