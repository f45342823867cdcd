// ConvertValue: which conversions SQL Server allows, and conversions to numbers and dates.
// Character, binary and uniqueidentifier targets live in format.cpp and binary.cpp.
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/common/ascii.h"
#include "engine/types/convert_internal.h"
#include "engine/types/datetime_text.h"
#include "engine/types/decimal_math.h"
#include "engine/types/operations.h"
#include "engine/types/text_util.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace convert {

Family FamilyOf(const SqlType& t) {
  switch (t.id) {
    case TypeId::kNull:
      return Family::kNull;
    case TypeId::kBit:
      return Family::kBit;
    case TypeId::kTinyInt:
    case TypeId::kSmallInt:
    case TypeId::kInt:
    case TypeId::kBigInt:
      return Family::kInteger;
    case TypeId::kDecimal:
      return Family::kDecimal;
    case TypeId::kSmallMoney:
    case TypeId::kMoney:
      return Family::kMoney;
    case TypeId::kReal:
    case TypeId::kFloat:
      return Family::kApprox;
    case TypeId::kSmallDateTime:
    case TypeId::kDateTime:
      return Family::kDateTime;
    case TypeId::kChar:
    case TypeId::kVarChar:
      return Family::kChar;
    case TypeId::kNChar:
    case TypeId::kNVarChar:
      return Family::kNChar;
    case TypeId::kText:
      return Family::kText;
    case TypeId::kNText:
      return Family::kNText;
    case TypeId::kBinary:
    case TypeId::kVarBinary:
      return Family::kBinary;
    case TypeId::kImage:
      return Family::kImage;
    case TypeId::kUniqueIdentifier:
      return Family::kGuid;
  }
  return Family::kNull;
}

bool IsNumberFamily(Family f) {
  return f == Family::kBit || f == Family::kInteger || f == Family::kDecimal ||
         f == Family::kMoney || f == Family::kApprox;
}

}  // namespace convert

namespace {

using convert::Family;

enum class Permit { kNo, kExplicit, kImplicit };

// SQL Server's conversion table (CAST and CONVERT documentation), by family.
Permit Permission(Family from, Family to) {
  if (from == to || from == Family::kNull) return Permit::kImplicit;
  bool from_number = convert::IsNumberFamily(from);
  bool from_chars = from == Family::kChar || from == Family::kNChar;
  switch (to) {
    case Family::kNull:
      return Permit::kImplicit;
    case Family::kChar:
    case Family::kNChar:
      if (from_number || from_chars || from == Family::kDateTime || from == Family::kText ||
          from == Family::kNText || from == Family::kGuid) {
        return Permit::kImplicit;
      }
      if (from == Family::kBinary)
        return to == Family::kChar ? Permit::kImplicit : Permit::kExplicit;
      if (from == Family::kImage) return Permit::kExplicit;
      return Permit::kNo;
    case Family::kText:
    case Family::kNText:
      return from_chars || from == Family::kText || from == Family::kNText ? Permit::kImplicit
                                                                           : Permit::kNo;
    case Family::kBit:
    case Family::kInteger:
    case Family::kDecimal:
    case Family::kMoney:
    case Family::kApprox:
      if (from_number || from_chars) return Permit::kImplicit;
      if (from == Family::kDateTime) return Permit::kExplicit;
      if (from == Family::kBinary) return to == Family::kApprox ? Permit::kNo : Permit::kImplicit;
      return Permit::kNo;
    case Family::kDateTime:
      if (from_number || from_chars) return Permit::kImplicit;
      if (from == Family::kBinary) return Permit::kExplicit;
      return Permit::kNo;
    case Family::kBinary:
      if (from_number || from == Family::kImage || from == Family::kGuid) return Permit::kImplicit;
      if (from_chars || from == Family::kDateTime) return Permit::kExplicit;
      return Permit::kNo;
    case Family::kImage:
      if (from == Family::kBinary) return Permit::kImplicit;
      return from_chars ? Permit::kExplicit : Permit::kNo;
    case Family::kGuid:
      return from_chars || from == Family::kBinary ? Permit::kImplicit : Permit::kNo;
  }
  return Permit::kNo;
}

int64_t MinOf(TypeId id) {
  switch (id) {
    case TypeId::kBit:
    case TypeId::kTinyInt:
      return 0;
    case TypeId::kSmallInt:
      return -32768;
    case TypeId::kInt:
      return std::numeric_limits<int32_t>::min();
    default:
      return std::numeric_limits<int64_t>::min();
  }
}

int64_t MaxOf(TypeId id) {
  switch (id) {
    case TypeId::kBit:
      return 1;
    case TypeId::kTinyInt:
      return 255;
    case TypeId::kSmallInt:
      return 32767;
    case TypeId::kInt:
      return std::numeric_limits<int32_t>::max();
    default:
      return std::numeric_limits<int64_t>::max();
  }
}

Value CheckedInteger(int64_t v, const SqlType& to) {
  if (to.id == TypeId::kBit) return Value::Bit(v != 0);
  if (v < MinOf(to.id) || v > MaxOf(to.id)) throw errors::ArithmeticOverflow("expression", to);
  return Value::Integer(to.id, v);
}

// Sign and digits of integer text ("  -12 "); nullopt when it is not one.
struct IntText {
  bool negative = false;
  std::string digits;  // without leading zeros; empty for zero
};
std::optional<IntText> ParseIntText(std::string_view s) {
  IntText out;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out.negative = s[i++] == '-';
  if (i == s.size()) return std::nullopt;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    if (!out.digits.empty() || s[i] != '0') out.digits.push_back(s[i]);
  }
  return out;
}

Value TextToInteger(const Value& v, const SqlType& to) {
  std::string_view s = text::TrimBlanks(v.str());
  if (to.id == TypeId::kBit) {
    const std::string lower = LowerAscii(s);
    if (lower == "true") return Value::Bit(true);
    if (lower == "false") return Value::Bit(false);
  }
  if (s.empty()) return Value::Integer(to.id, 0);
  auto parsed = ParseIntText(s);
  if (!parsed) throw errors::ConversionFailed(v.type(), v.str(), to);
  if (to.id == TypeId::kBit) return Value::Bit(!parsed->digits.empty());
  bool fits = parsed->digits.size() <= 19;
  int64_t value = 0;
  if (fits) {
    dec::UInt128 mag = 0;
    for (char c : parsed->digits) mag = mag * 10 + static_cast<unsigned>(c - '0');
    dec::UInt128 limit = parsed->negative ? (static_cast<dec::UInt128>(1) << 63)
                                          : (static_cast<dec::UInt128>(1) << 63) - 1;
    fits = mag <= limit;
    if (fits) {
      value = parsed->negative ? static_cast<int64_t>(0 - static_cast<uint64_t>(mag))
                               : static_cast<int64_t>(mag);
    }
  }
  if (!fits || value < MinOf(to.id) || value > MaxOf(to.id)) {
    if (to.id == TypeId::kTinyInt || to.id == TypeId::kSmallInt) {
      throw errors::TextOverflowedSmallInteger(v.type(), v.str(), to);
    }
    if (to.id == TypeId::kInt) throw errors::TextOverflowedInt(v.type(), v.str());
    throw errors::ErrorConvertingDataType(v.type(), to);
  }
  return Value::Integer(to.id, value);
}

int64_t RoundHalfAway(double d) {
  return static_cast<int64_t>(d < 0 ? d - 0.5 : d + 0.5);
}

Value ToInteger(const Value& v, const SqlType& to) {
  const SqlType& from = v.type();
  switch (convert::FamilyOf(from)) {
    case Family::kBit:
      return CheckedInteger(v.int_value(), to);
    case Family::kInteger: {
      // An integer too large for a tinyint or smallint names its value (220); for int and bigint
      // it is the general overflow (8115).
      int64_t i = v.int_value();
      bool small = to.id == TypeId::kTinyInt || to.id == TypeId::kSmallInt;
      if (small && (i < MinOf(to.id) || i > MaxOf(to.id))) {
        throw errors::IntegerOverflowForDataType(to, i);
      }
      return CheckedInteger(i, to);
    }
    case Family::kDecimal:
    case Family::kMoney: {
      dec::Decimal d = dec::FromExactValue(v);
      if (to.id == TypeId::kBit) return Value::Bit(!d.magnitude.IsZero());
      // money rounds to whole units; decimal truncates toward zero.
      auto i = dec::ToInt64Truncated(from.id == TypeId::kDecimal ? d : dec::Rescale(d, 0));
      if (!i) throw errors::ArithmeticOverflow("expression", to);
      return CheckedInteger(*i, to);
    }
    case Family::kApprox: {
      double d = v.float_value();
      if (to.id == TypeId::kBit) return Value::Bit(d != 0);
      double t = std::trunc(d);
      if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) {
        throw errors::ArithmeticOverflow("expression", to);
      }
      return CheckedInteger(static_cast<int64_t>(t), to);
    }
    case Family::kDateTime: {
      // Whole days, rounded: noon and later count as the next day.
      double days = static_cast<double>(v.ticks()) / static_cast<double>(kTicksPerDay);
      return CheckedInteger(RoundHalfAway(days), to);
    }
    case Family::kChar:
    case Family::kNChar:
      return TextToInteger(v, to);
    case Family::kBinary:
      return convert::FromBinary(v, to);
    default:
      break;
  }
  throw errors::ExplicitConversionNotAllowed(from, to);
}

// A decimal of the given scale from any number or date; nullopt when far too large for any.
std::optional<dec::Decimal> NumberAsDecimal(const Value& v, int scale) {
  const SqlType& from = v.type();
  switch (convert::FamilyOf(from)) {
    case Family::kBit:
    case Family::kInteger:
    case Family::kDecimal:
    case Family::kMoney:
      return dec::Rescale(dec::FromExactValue(v), scale);
    case Family::kApprox: {
      auto parsed = dec::Parse(dec::ShortestText(v.float_value()), true);
      if (parsed.status != dec::ParseStatus::kOk) return std::nullopt;
      return dec::Rescale(parsed.value, scale);
    }
    case Family::kDateTime: {
      dec::Decimal days = dec::FromMantissa(v.ticks(), 0);
      days.magnitude = days.magnitude.Mul(dec::Pow10(scale));
      dec::Wide q, r;
      dec::Wide::DivMod(days.magnitude, dec::Wide::From(kTicksPerDay), &q, &r);
      r.Add(r);
      if (!(r < dec::Wide::From(kTicksPerDay))) q.Add(dec::Wide::From(1));
      days.magnitude = q;
      days.scale = scale;
      return days;
    }
    default:
      break;
  }
  return {};
}

Value ToDecimal(const Value& v, const SqlType& to) {
  const SqlType& from = v.type();
  std::optional<dec::Decimal> d;
  Family family = convert::FamilyOf(from);
  if (family == Family::kChar || family == Family::kNChar) {
    std::string_view s = text::TrimBlanks(v.str());
    auto parsed = dec::Parse(s, false);
    if (parsed.status == dec::ParseStatus::kSyntax) throw errors::ErrorConvertingDataType(from, to);
    if (parsed.status == dec::ParseStatus::kOk) d = dec::Rescale(parsed.value, to.scale);
  } else if (family == Family::kBinary) {
    return convert::FromBinary(v, to);
  } else {
    d = NumberAsDecimal(v, to.scale);
  }
  std::optional<Int128> m;
  if (d) m = dec::ToMantissa(*d, to.precision);
  if (!m) throw errors::ArithmeticOverflow(from.Name(), to);
  return Value::Decimal(*m, to.precision, to.scale);
}

Value ToMoney(const Value& v, const SqlType& to) {
  const SqlType& from = v.type();
  std::optional<dec::Decimal> d;
  Family family = convert::FamilyOf(from);
  if (family == Family::kChar || family == Family::kNChar) {
    std::string_view s = text::TrimBlanks(v.str());
    std::string cleaned;
    for (char c : s) {
      if (c == ',' || c == '$') continue;  // currency sign and digit grouping are accepted
      cleaned.push_back(c);
    }
    if (cleaned.empty()) return Value::Money(0, to.id);
    auto parsed = dec::Parse(cleaned, false);
    if (parsed.status == dec::ParseStatus::kSyntax) throw errors::CannotConvertCharToMoney();
    if (parsed.status == dec::ParseStatus::kOk) d = dec::Rescale(parsed.value, 4);
  } else if (family == Family::kBinary) {
    return convert::FromBinary(v, to);
  } else {
    d = NumberAsDecimal(v, 4);
  }
  std::optional<Int128> m;
  if (d) m = dec::ToMantissa(*d, 20);
  Int128 limit = to.id == TypeId::kMoney ? Int128{std::numeric_limits<int64_t>::max()}
                                         : Int128{std::numeric_limits<int32_t>::max()};
  if (!m || *m > limit || *m < -limit - 1) throw errors::ArithmeticOverflow("expression", to);
  return Value::Money(*m, to.id);
}

Value ToApprox(const Value& v, const SqlType& to) {
  const SqlType& from = v.type();
  double d = 0;
  switch (convert::FamilyOf(from)) {
    case Family::kBit:
    case Family::kInteger:
      d = static_cast<double>(v.int_value());
      break;
    case Family::kDecimal:
    case Family::kMoney:
      d = dec::ToDouble(dec::FromExactValue(v));
      break;
    case Family::kApprox:
      d = v.float_value();
      break;
    case Family::kDateTime:
      d = static_cast<double>(v.ticks()) / static_cast<double>(kTicksPerDay);
      break;
    case Family::kChar:
    case Family::kNChar: {
      std::string s(text::TrimBlanks(v.str()));
      if (s.empty()) break;
      if (dec::Parse(s, true).status == dec::ParseStatus::kSyntax) {
        throw errors::ErrorConvertingDataType(from, SqlType::Float());
      }
      d = std::strtod(s.c_str(), nullptr);
      if (std::isinf(d)) throw errors::ErrorConvertingDataType(from, SqlType::Float());
      break;
    }
    default:
      throw errors::ExplicitConversionNotAllowed(from, to);
  }
  if (to.id == TypeId::kReal) {
    if (std::fabs(d) > FLT_MAX) throw errors::ArithmeticOverflow("expression", to);
    return Value::Real(d);
  }
  return Value::Float(d);
}

Value CheckedDateTime(int64_t ticks, const SqlType& to) {
  bool small = to.id == TypeId::kSmallDateTime;
  if (small) ticks = datetime::RoundToMinute(ticks);
  if (ticks < datetime::MinTicks(small) || ticks > datetime::MaxTicks(small)) {
    throw errors::ArithmeticOverflow("expression", to);
  }
  return Value::DateTime(ticks, to.id);
}

Value ToDateTime(const Value& v, const SqlType& to, int style) {
  const SqlType& from = v.type();
  bool small = to.id == TypeId::kSmallDateTime;
  // Far beyond either type's range; keeps the tick arithmetic from overflowing.
  const double kLimitDays = 1e7;
  switch (convert::FamilyOf(from)) {
    case Family::kBit:
    case Family::kInteger:
      if (std::abs(v.int_value()) > kLimitDays) throw errors::ArithmeticOverflow("expression", to);
      return CheckedDateTime(v.int_value() * kTicksPerDay, to);
    case Family::kDecimal:
    case Family::kMoney: {
      dec::Decimal d = dec::FromExactValue(v);
      d.magnitude = d.magnitude.Mul(dec::Wide::From(kTicksPerDay));
      auto ticks = dec::ToInt64Truncated(dec::Rescale(d, 0));
      if (!ticks || std::abs(*ticks) > kLimitDays * kTicksPerDay) {
        throw errors::ArithmeticOverflow("expression", to);
      }
      return CheckedDateTime(*ticks, to);
    }
    case Family::kApprox: {
      double days = v.float_value();
      if (!(std::fabs(days) < kLimitDays)) throw errors::ArithmeticOverflow("expression", to);
      return CheckedDateTime(RoundHalfAway(days * static_cast<double>(kTicksPerDay)), to);
    }
    case Family::kDateTime: {
      int64_t ticks = small ? datetime::RoundToMinute(v.ticks()) : v.ticks();
      if (ticks < datetime::MinTicks(small) || ticks > datetime::MaxTicks(small)) {
        throw errors::DateTimeOutOfRange(from, to);
      }
      return Value::DateTime(ticks, to.id);
    }
    case Family::kChar:
    case Family::kNChar: {
      auto parsed = datetime::Parse(v.str(), style);
      if (parsed.status == datetime::ParseStatus::kSyntax) throw errors::DateTimeFromStringFailed();
      int64_t ticks = small ? datetime::RoundToMinute(parsed.ticks) : parsed.ticks;
      if (parsed.status == datetime::ParseStatus::kOutOfRange ||
          ticks < datetime::MinTicks(small) || ticks > datetime::MaxTicks(small)) {
        throw errors::DateTimeOutOfRange(from, to);
      }
      return Value::DateTime(ticks, to.id);
    }
    case Family::kBinary:
      return convert::FromBinary(v, to);
    default:
      break;
  }
  throw errors::ExplicitConversionNotAllowed(from, to);
}

}  // namespace

bool CanConvertImplicitly(const SqlType& from, const SqlType& to) {
  return Permission(convert::FamilyOf(from), convert::FamilyOf(to)) == Permit::kImplicit;
}

bool CanConvertExplicitly(const SqlType& from, const SqlType& to) {
  return Permission(convert::FamilyOf(from), convert::FamilyOf(to)) != Permit::kNo;
}

Value ConvertValue(const Value& v, const SqlType& to, ConversionKind kind, int style) {
  const SqlType& from = v.type();
  if (to.id == TypeId::kNull) return v;
  Permit permit = Permission(convert::FamilyOf(from), convert::FamilyOf(to));
  if (permit == Permit::kNo) throw errors::ExplicitConversionNotAllowed(from, to);
  if (permit == Permit::kExplicit && kind == ConversionKind::kImplicit) {
    throw errors::ImplicitConversionNotAllowed(from, to);
  }
  if (v.is_null()) return Value::Null(to);
  if (from == to) return v;
  switch (convert::FamilyOf(to)) {
    case Family::kBit:
    case Family::kInteger:
      return ToInteger(v, to);
    case Family::kDecimal:
      return ToDecimal(v, to);
    case Family::kMoney:
      return ToMoney(v, to);
    case Family::kApprox:
      return ToApprox(v, to);
    case Family::kDateTime:
      return ToDateTime(v, to, style);
    case Family::kChar:
    case Family::kNChar:
    case Family::kText:
    case Family::kNText:
      return convert::ToCharacter(v, to, style);
    case Family::kBinary:
    case Family::kImage:
      return convert::ToBinary(v, to, style);
    case Family::kGuid:
      return convert::ToGuid(v);
    case Family::kNull:
      break;
  }
  return v;
}

Value NumericLiteral(std::string_view text) {
  if (!text.empty() && text[0] == '$') {
    return ConvertValue(Value::VarChar(std::string(text.substr(1))), SqlType::Money(),
                        ConversionKind::kExplicit);
  }
  bool has_exponent = text.find_first_of("eE") != std::string_view::npos;
  if (has_exponent) {
    double d = std::strtod(std::string(text).c_str(), nullptr);
    if (std::isinf(d)) throw errors::NumberOutOfRange(text);
    return Value::Float(d);
  }
  auto parsed = dec::Parse(text, false);
  if (parsed.status != dec::ParseStatus::kOk) throw errors::NumberOutOfRange(text);
  const dec::Decimal& d = parsed.value;
  bool has_point = text.find('.') != std::string_view::npos;
  if (!has_point && d.magnitude.Compare(dec::Wide::From(2147483648u)) < 0) {
    return Value::Int(static_cast<int64_t>(d.magnitude.ToU128()));
  }
  int precision = std::max(dec::DigitCount(d.magnitude), std::max(d.scale, 1));
  if (precision > 38) throw errors::NumberOutOfRange(text);
  return Value::Decimal(*dec::ToMantissa(d, precision), precision, d.scale);
}

Value BinaryLiteral(std::string_view text) {
  std::string_view hex = text.substr(2);
  std::string bytes;
  size_t i = 0;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  if (hex.size() % 2 == 1) bytes.push_back(static_cast<char>(nibble(hex[i++])));
  for (; i + 1 < hex.size() + 1 && i < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  SqlType t{TypeId::kVarBinary, std::max<int32_t>(1, static_cast<int32_t>(bytes.size())), 0, 0};
  return Value::Binary(std::move(bytes), t);
}

}  // namespace engine
