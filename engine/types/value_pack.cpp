#include "engine/types/value_pack.h"

#include <cstdint>
#include <cstring>

namespace engine {

namespace {

enum : char { kNull = 0, kDatum = 1 };

bool IsMantissa(TypeId id) {
  return id == TypeId::kDecimal || id == TypeId::kMoney || id == TypeId::kSmallMoney;
}

template <typename T>
void Put(const T& x, std::string* out) {
  char buf[sizeof(T)];
  std::memcpy(buf, &x, sizeof x);
  out->append(buf, sizeof buf);
}

template <typename T>
T Take(std::string_view* in) {
  T x;
  std::memcpy(&x, in->data(), sizeof x);
  in->remove_prefix(sizeof x);
  return x;
}

}  // namespace

void PackValue(const Value& v, const SqlType& type, std::string* out) {
  if (v.is_null()) {
    out->push_back(kNull);
    return;
  }
  out->push_back(kDatum);
  if (type.IsInteger()) {
    Put<int64_t>(v.int_value(), out);
  } else if (type.IsDateTime()) {
    Put<int64_t>(v.ticks(), out);
  } else if (IsMantissa(type.id)) {
    Put<Int128>(v.mantissa(), out);
  } else if (type.IsApproxNumeric()) {
    Put<double>(v.float_value(), out);
  } else {
    const std::string& s = v.str();
    Put<uint32_t>(static_cast<uint32_t>(s.size()), out);
    out->append(s);
  }
}

Value UnpackValue(std::string_view* in, const SqlType& type) {
  const char tag = in->front();
  in->remove_prefix(1);
  if (tag == kNull) return Value::Null(type);
  if (type.id == TypeId::kBit) return Value::Bit(Take<int64_t>(in) != 0);
  if (type.IsInteger()) return Value::Integer(type.id, Take<int64_t>(in));
  if (type.IsDateTime()) return Value::DateTime(Take<int64_t>(in), type.id);
  if (IsMantissa(type.id)) {
    const Int128 m = Take<Int128>(in);
    if (type.id == TypeId::kDecimal) return Value::Decimal(m, type.precision, type.scale);
    return Value::Money(m, type.id);
  }
  if (type.id == TypeId::kReal) return Value::Real(Take<double>(in));
  if (type.IsApproxNumeric()) return Value::Float(Take<double>(in));
  const uint32_t n = Take<uint32_t>(in);
  std::string s(in->substr(0, n));
  in->remove_prefix(n);
  if (type.IsBinary()) return Value::Binary(std::move(s), type);
  return Value::String(std::move(s), type);
}

}  // namespace engine
