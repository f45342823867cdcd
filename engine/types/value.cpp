#include "engine/types/value.h"

#include <algorithm>

#include "engine/common/ascii.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

struct NameEntry {
  const char* name;
  TypeId id;
};

constexpr NameEntry kNames[] = {
    {"bit", TypeId::kBit},
    {"tinyint", TypeId::kTinyInt},
    {"smallint", TypeId::kSmallInt},
    {"int", TypeId::kInt},
    {"integer", TypeId::kInt},
    {"bigint", TypeId::kBigInt},
    {"decimal", TypeId::kDecimal},
    {"dec", TypeId::kDecimal},
    {"numeric", TypeId::kDecimal},
    {"smallmoney", TypeId::kSmallMoney},
    {"money", TypeId::kMoney},
    {"real", TypeId::kReal},
    {"float", TypeId::kFloat},
    {"double precision", TypeId::kFloat},
    {"smalldatetime", TypeId::kSmallDateTime},
    {"datetime", TypeId::kDateTime},
    {"char", TypeId::kChar},
    {"character", TypeId::kChar},
    {"varchar", TypeId::kVarChar},
    {"char varying", TypeId::kVarChar},
    {"character varying", TypeId::kVarChar},
    {"text", TypeId::kText},
    {"nchar", TypeId::kNChar},
    {"national char", TypeId::kNChar},
    {"national character", TypeId::kNChar},
    {"nvarchar", TypeId::kNVarChar},
    {"national char varying", TypeId::kNVarChar},
    {"national character varying", TypeId::kNVarChar},
    {"sysname", TypeId::kNVarChar},
    {"ntext", TypeId::kNText},
    {"national text", TypeId::kNText},
    {"binary", TypeId::kBinary},
    {"varbinary", TypeId::kVarBinary},
    {"binary varying", TypeId::kVarBinary},
    {"image", TypeId::kImage},
    {"uniqueidentifier", TypeId::kUniqueIdentifier},
};

// Parses a type argument as a non-negative number; throws 1001 for anything else.
int64_t NumberArg(const std::string& arg) {
  if (arg.empty() || arg.size() > 12 ||
      !std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    throw errors::InvalidLengthOrPrecision(arg);
  }
  return std::stoll(arg);
}

bool IsMaxArg(const std::string& arg) {
  return LowerAscii(arg) == "max";
}

std::optional<SqlType> ParseType(std::string_view name, const std::vector<std::string>& args,
                                 int32_t default_length) {
  std::string lower = LowerAscii(name);
  const NameEntry* entry = nullptr;
  for (const auto& e : kNames) {
    if (lower == e.name) entry = &e;
  }
  if (entry == nullptr) return std::nullopt;
  if (lower == "sysname") {
    if (!args.empty()) throw errors::CannotSpecifyWidth("sysname");
    return SqlType::NVarChar(128);
  }
  SqlType t = SqlType::Of(entry->id);
  switch (entry->id) {
    case TypeId::kDecimal: {
      if (args.size() > 2) throw errors::InvalidLengthOrPrecision(args[2]);
      if (args.empty()) return t;
      int64_t p = NumberArg(args[0]);
      if (p < 1) throw errors::InvalidLengthOrPrecision(args[0]);
      if (p > 38)
        throw errors::PrecisionTooLarge(static_cast<int>(std::min<int64_t>(p, 1 << 30)), 38);
      int64_t s = args.size() == 2 ? NumberArg(args[1]) : 0;
      if (s > p)
        throw errors::ScaleGreaterThanPrecision(static_cast<int>(std::min<int64_t>(s, 1 << 30)),
                                                static_cast<int>(p));
      return SqlType::Decimal(static_cast<int>(p), static_cast<int>(s));
    }
    case TypeId::kFloat: {
      if (args.empty()) return t;
      if (args.size() > 1) throw errors::InvalidLengthOrPrecision(args[1]);
      int64_t n = NumberArg(args[0]);
      if (n < 1) throw errors::InvalidLengthOrPrecision(args[0]);
      if (n > 53)
        throw errors::PrecisionTooLarge(static_cast<int>(std::min<int64_t>(n, 1 << 30)), 53);
      return n <= 24 ? SqlType::Of(TypeId::kReal) : t;
    }
    case TypeId::kChar:
    case TypeId::kVarChar:
    case TypeId::kNChar:
    case TypeId::kNVarChar:
    case TypeId::kBinary:
    case TypeId::kVarBinary: {
      bool variable = entry->id == TypeId::kVarChar || entry->id == TypeId::kNVarChar ||
                      entry->id == TypeId::kVarBinary;
      int maximum = t.IsUnicode() ? 4000 : 8000;
      if (args.size() > 1) throw errors::InvalidLengthOrPrecision(args[1]);
      if (args.empty()) {
        t.length = default_length;
        return t;
      }
      if (variable && IsMaxArg(args[0])) {
        t.length = SqlType::kMax;
        return t;
      }
      int64_t n = NumberArg(args[0]);
      if (n < 1) throw errors::InvalidLengthOrPrecision(args[0]);
      if (n > maximum) throw errors::SizeExceedsMaximum(n, LowerAscii(name), maximum);
      t.length = static_cast<int32_t>(n);
      return t;
    }
    default:
      if (!args.empty()) throw errors::CannotSpecifyWidth(t.Name());
      return t;
  }
}

}  // namespace

SqlType SqlType::Of(TypeId id) {
  SqlType t;
  t.id = id;
  switch (id) {
    case TypeId::kBit:
      t.precision = 1;
      break;
    case TypeId::kTinyInt:
      t.precision = 3;
      break;
    case TypeId::kSmallInt:
      t.precision = 5;
      break;
    case TypeId::kInt:
      t.precision = 10;
      break;
    case TypeId::kBigInt:
      t.precision = 19;
      break;
    case TypeId::kDecimal:
      t.precision = 18;
      break;
    case TypeId::kSmallMoney:
      t.precision = 10, t.scale = 4;
      break;
    case TypeId::kMoney:
      t.precision = 19, t.scale = 4;
      break;
    case TypeId::kChar:
    case TypeId::kVarChar:
    case TypeId::kNChar:
    case TypeId::kNVarChar:
    case TypeId::kBinary:
    case TypeId::kVarBinary:
      t.length = 1;
      break;
    case TypeId::kText:
    case TypeId::kNText:
    case TypeId::kImage:
      t.length = kMax;
      break;
    case TypeId::kUniqueIdentifier:
      t.length = 16;
      break;
    default:
      break;
  }
  return t;
}

SqlType SqlType::Decimal(int precision, int scale) {
  return {TypeId::kDecimal, 0, static_cast<uint8_t>(precision), static_cast<uint8_t>(scale)};
}

std::optional<SqlType> SqlType::FromName(std::string_view name,
                                         const std::vector<std::string>& args) {
  return ParseType(name, args, 1);
}

std::optional<SqlType> SqlType::FromCastName(std::string_view name,
                                             const std::vector<std::string>& args) {
  return ParseType(name, args, 30);
}

std::string SqlType::Name() const {
  switch (id) {
    case TypeId::kNull:
      return "NULL";
    case TypeId::kBit:
      return "bit";
    case TypeId::kTinyInt:
      return "tinyint";
    case TypeId::kSmallInt:
      return "smallint";
    case TypeId::kInt:
      return "int";
    case TypeId::kBigInt:
      return "bigint";
    case TypeId::kDecimal:
      return "numeric";
    case TypeId::kSmallMoney:
      return "smallmoney";
    case TypeId::kMoney:
      return "money";
    case TypeId::kReal:
      return "real";
    case TypeId::kFloat:
      return "float";
    case TypeId::kSmallDateTime:
      return "smalldatetime";
    case TypeId::kDateTime:
      return "datetime";
    case TypeId::kChar:
      return "char";
    case TypeId::kVarChar:
      return "varchar";
    case TypeId::kText:
      return "text";
    case TypeId::kNChar:
      return "nchar";
    case TypeId::kNVarChar:
      return "nvarchar";
    case TypeId::kNText:
      return "ntext";
    case TypeId::kBinary:
      return "binary";
    case TypeId::kVarBinary:
      return "varbinary";
    case TypeId::kImage:
      return "image";
    case TypeId::kUniqueIdentifier:
      return "uniqueidentifier";
  }
  return "?";
}

std::string SqlType::ToString() const {
  switch (id) {
    case TypeId::kDecimal:
      return "decimal(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case TypeId::kChar:
    case TypeId::kVarChar:
    case TypeId::kNChar:
    case TypeId::kNVarChar:
    case TypeId::kBinary:
    case TypeId::kVarBinary:
      return Name() + "(" + (length == kMax ? std::string("max") : std::to_string(length)) + ")";
    default:
      return Name();
  }
}

bool SqlType::IsCharacter() const {
  return id == TypeId::kChar || id == TypeId::kVarChar || id == TypeId::kText || IsUnicode();
}
bool SqlType::IsUnicode() const {
  return id == TypeId::kNChar || id == TypeId::kNVarChar || id == TypeId::kNText;
}
bool SqlType::IsBinary() const {
  return id == TypeId::kBinary || id == TypeId::kVarBinary || id == TypeId::kImage;
}
bool SqlType::IsInteger() const {
  return id == TypeId::kBit || id == TypeId::kTinyInt || id == TypeId::kSmallInt ||
         id == TypeId::kInt || id == TypeId::kBigInt;
}
bool SqlType::IsExactNumeric() const {
  return IsInteger() || id == TypeId::kDecimal || id == TypeId::kSmallMoney || id == TypeId::kMoney;
}
bool SqlType::IsApproxNumeric() const {
  return id == TypeId::kReal || id == TypeId::kFloat;
}
bool SqlType::IsNumeric() const {
  return IsExactNumeric() || IsApproxNumeric();
}
bool SqlType::IsDateTime() const {
  return id == TypeId::kDateTime || id == TypeId::kSmallDateTime;
}
bool SqlType::IsLob() const {
  return id == TypeId::kText || id == TypeId::kNText || id == TypeId::kImage;
}

int SqlType::Precedence() const {
  switch (id) {
    case TypeId::kNull:
      return 0;
    case TypeId::kBinary:
      return 1;
    case TypeId::kVarBinary:
      return 2;
    case TypeId::kChar:
      return 3;
    case TypeId::kVarChar:
      return 4;
    case TypeId::kNChar:
      return 5;
    case TypeId::kNVarChar:
      return 6;
    case TypeId::kUniqueIdentifier:
      return 7;
    case TypeId::kImage:
      return 8;
    case TypeId::kText:
      return 9;
    case TypeId::kNText:
      return 10;
    case TypeId::kBit:
      return 11;
    case TypeId::kTinyInt:
      return 12;
    case TypeId::kSmallInt:
      return 13;
    case TypeId::kInt:
      return 14;
    case TypeId::kBigInt:
      return 15;
    case TypeId::kSmallMoney:
      return 16;
    case TypeId::kMoney:
      return 17;
    case TypeId::kDecimal:
      return 18;
    case TypeId::kReal:
      return 19;
    case TypeId::kFloat:
      return 20;
    case TypeId::kSmallDateTime:
      return 21;
    case TypeId::kDateTime:
      return 22;
  }
  return 0;
}

Value Value::Null(const SqlType& type) {
  Value v;
  v.type_ = type;
  return v;
}

Value Value::Bit(bool b) {
  return Integer(TypeId::kBit, b ? 1 : 0);
}

Value Value::Integer(TypeId id, int64_t i) {
  Value v;
  v.type_ = SqlType::Of(id);
  v.null_ = false;
  v.u_.i = i;
  return v;
}

Value Value::Decimal(Int128 mantissa, int precision, int scale) {
  Value v;
  v.type_ = SqlType::Decimal(precision, scale);
  v.null_ = false;
  v.u_.m = mantissa;
  return v;
}

Value Value::Money(Int128 mantissa, TypeId id) {
  Value v;
  v.type_ = SqlType::Of(id);
  v.null_ = false;
  v.u_.m = mantissa;
  return v;
}

Value Value::Float(double d) {
  Value v;
  v.type_ = SqlType::Float();
  v.null_ = false;
  v.u_.f = d;
  return v;
}

Value Value::Real(double d) {
  Value v;
  v.type_ = SqlType::Of(TypeId::kReal);
  v.null_ = false;
  v.u_.f = static_cast<double>(static_cast<float>(d));
  return v;
}

Value Value::DateTime(int64_t ticks, TypeId id) {
  Value v;
  v.type_ = SqlType::Of(id);
  v.null_ = false;
  v.u_.i = ticks;
  return v;
}

Value Value::String(std::string utf8, const SqlType& type) {
  Value v;
  v.type_ = type;
  v.null_ = false;
  v.s_ = std::move(utf8);
  return v;
}

namespace {
int32_t TextLength(const std::string& utf8) {
  int32_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return std::max(n, 1);
}
}  // namespace

Value Value::VarChar(std::string utf8) {
  int32_t n = TextLength(utf8);
  return String(std::move(utf8), SqlType::VarChar(n));
}

Value Value::NVarChar(std::string utf8) {
  int32_t n = TextLength(utf8);
  return String(std::move(utf8), SqlType::NVarChar(n));
}

Value Value::Binary(std::string bytes, const SqlType& type) {
  return String(std::move(bytes), type);
}

bool Value::operator==(const Value& o) const {
  if (type_ != o.type_ || null_ != o.null_) return false;
  if (null_) return true;
  if (type_.IsInteger() || type_.IsDateTime()) return u_.i == o.u_.i;
  if (type_.IsApproxNumeric()) return u_.f == o.u_.f;
  if (type_.IsExactNumeric()) return u_.m == o.u_.m;
  return s_ == o.s_;
}

}  // namespace engine
