#include "engine/storage/row_codec.h"

#include <cstring>

namespace engine {

namespace {

bool IsDecimalFamily(TypeId id) {
  return id == TypeId::kDecimal || id == TypeId::kMoney || id == TypeId::kSmallMoney;
}

}  // namespace

bool StoredAsText(const SqlType& type) {
  return type.IsCharacter() || type.id == TypeId::kUniqueIdentifier;
}

void BindValue(SqliteStatement& stmt, int i, const Value& v) {
  if (v.is_null()) {
    stmt.BindNull(i);
    return;
  }
  const SqlType& t = v.type();
  if (t.IsInteger()) {
    stmt.BindInt(i, v.int_value());
  } else if (t.IsDateTime()) {
    stmt.BindInt(i, v.ticks());
  } else if (IsDecimalFamily(t.id)) {
    Int128 m = v.mantissa();
    if (m >= INT64_MIN && m <= INT64_MAX) {
      stmt.BindInt(i, static_cast<int64_t>(m));
    } else {
      char buf[sizeof(Int128)];
      std::memcpy(buf, &m, sizeof m);
      stmt.BindBlob(i, std::string_view(buf, sizeof buf));
    }
  } else if (t.IsApproxNumeric()) {
    stmt.BindDouble(i, v.float_value());
  } else if (t.IsBinary()) {
    stmt.BindBlob(i, v.str());
  } else {
    stmt.BindText(i, v.str());
  }
}

Value ReadValue(SqliteStatement& stmt, int i, const SqlType& type) {
  if (stmt.ColumnType(i) == SQLITE_NULL) return Value::Null(type);
  if (type.id == TypeId::kBit) return Value::Bit(stmt.ColumnInt(i) != 0);
  if (type.IsInteger()) return Value::Integer(type.id, stmt.ColumnInt(i));
  if (type.IsDateTime()) return Value::DateTime(stmt.ColumnInt(i), type.id);
  if (IsDecimalFamily(type.id)) {
    Int128 m;
    if (stmt.ColumnType(i) == SQLITE_BLOB) {
      std::string_view b = stmt.ColumnBlob(i);
      std::memcpy(&m, b.data(), sizeof m);
    } else {
      m = stmt.ColumnInt(i);
    }
    if (type.id == TypeId::kDecimal) return Value::Decimal(m, type.precision, type.scale);
    return Value::Money(m, type.id);
  }
  if (type.id == TypeId::kReal) return Value::Real(stmt.ColumnDouble(i));
  if (type.id == TypeId::kFloat) return Value::Float(stmt.ColumnDouble(i));
  if (type.IsBinary()) return Value::Binary(std::string(stmt.ColumnBlob(i)), type);
  return Value::String(std::string(stmt.ColumnText(i)), type);
}

}  // namespace engine
