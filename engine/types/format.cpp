// The text forms of values: conversion to character types by CONVERT style, and the forms the
// shell prints.
#include <cstdio>

#include "engine/types/convert_internal.h"
#include "engine/types/datetime_text.h"
#include "engine/types/decimal_math.h"
#include "engine/types/operations.h"
#include "engine/types/text_util.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

using convert::Family;

// "1.5e+08" -> "1.5e+008": the exponent printed with at least `digits` digits.
std::string WidenExponent(std::string s, size_t digits) {
  size_t e = s.find_first_of("eE");
  if (e == std::string::npos) return s;
  size_t first_digit = e + 1;
  if (first_digit < s.size() && (s[first_digit] == '+' || s[first_digit] == '-')) ++first_digit;
  size_t have = s.size() - first_digit;
  if (have < digits) s.insert(first_digit, digits - have, '0');
  return s;
}

// "1e+020" -> "1E+20": upper case, no leading zeros in the exponent.
std::string NarrowExponent(std::string s) {
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  s[e] = 'E';
  size_t first_digit = e + 2;
  while (first_digit + 1 < s.size() && s[first_digit] == '0') s.erase(first_digit, 1);
  return s;
}

std::string Format(const char* format, int precision, double d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, precision, d);
  return buf;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// money in CONVERT style 0 (two decimals), 1 (two decimals, thousands separated) or 2 (four).
std::string MoneyText(Int128 mantissa, int style) {
  if (style == 2 || style == 126) return dec::MantissaText(mantissa, 4);
  dec::Decimal d = dec::Rescale(dec::FromMantissa(mantissa, 4), 2);
  std::string text = dec::ToText(d);
  if (style != 1) return text;
  size_t point = text.find('.');
  size_t begin = text[0] == '-' ? 1 : 0;
  for (size_t i = point; i > begin + 3; i -= 3) text.insert(i - 3, ",");
  return text;
}

std::string BytesAsText(std::string_view bytes, bool unicode) {
  std::u32string chars;
  if (unicode) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      chars.push_back(static_cast<unsigned char>(bytes[i]) |
                      static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    }
  } else {
    for (unsigned char b : bytes) chars.push_back(b);
  }
  return text::Encode(chars);
}

}  // namespace

namespace convert {

std::string FloatText(double d, int style) {
  switch (style) {
    case 1:
      return WidenExponent(Format("%.*e", 7, d), 3);
    case 2:
      return WidenExponent(Format("%.*e", 15, d), 3);
    case 3:
      return WidenExponent(Format("%.*g", 17, d), 3);
    default:
      return WidenExponent(Format("%.*g", 6, d), 3);
  }
}

std::string TextOf(const Value& v, int style, bool unicode) {
  const SqlType& t = v.type();
  switch (FamilyOf(t)) {
    case Family::kBit:
    case Family::kInteger:
      return std::to_string(v.int_value());
    case Family::kDecimal:
      return dec::MantissaText(v.mantissa(), t.scale);
    case Family::kMoney:
      return MoneyText(v.mantissa(), style);
    case Family::kApprox:
      return FloatText(v.float_value(), style);
    case Family::kDateTime:
      return datetime::Format(v.ticks(), t.id == TypeId::kSmallDateTime, style);
    case Family::kBinary:
    case Family::kImage:
      if (style == 1) return "0x" + Hex(v.str());
      if (style == 2) return Hex(v.str());
      return BytesAsText(v.str(), unicode);
    default:
      return v.str();
  }
}

Value ToCharacter(const Value& v, const SqlType& to, int style) {
  std::string s = TextOf(v, style, to.IsUnicode());
  if (to.length != SqlType::kMax && !to.IsLob()) {
    if (CharLength(s) > to.length) {
      switch (FamilyOf(v.type())) {
        case Family::kBit:
        case Family::kInteger:
        case Family::kApprox:
          if (to.IsUnicode()) throw errors::ArithmeticOverflow("expression", to);
          s = "*";
          break;
        case Family::kDecimal:
          throw errors::ArithmeticOverflow("numeric", to);
        case Family::kMoney:
          throw errors::ArithmeticOverflow("expression", to);
        case Family::kGuid:
          throw errors::InsufficientSpaceForUniqueIdentifier();
        default:
          s = CharSubstr(s, 0, to.length);
          break;
      }
    }
    if (to.id == TypeId::kChar || to.id == TypeId::kNChar) {
      int64_t n = CharLength(s);
      if (n < to.length) s.append(static_cast<size_t>(to.length - n), ' ');
    }
  }
  return Value::String(std::move(s), to);
}

}  // namespace convert

std::string FormatForDisplay(const Value& v) {
  if (v.is_null()) return "NULL";
  const SqlType& t = v.type();
  switch (convert::FamilyOf(t)) {
    case Family::kMoney:
      return dec::MantissaText(v.mantissa(), 4);
    case Family::kApprox:
      return NarrowExponent(Format("%.*g", t.id == TypeId::kReal ? 7 : 15, v.float_value()));
    case Family::kDateTime:
      return datetime::Format(v.ticks(), false, t.id == TypeId::kSmallDateTime ? 120 : 121);
    case Family::kBinary:
    case Family::kImage:
      return "0x" + Hex(v.str());
    default:
      return convert::TextOf(v, 0, t.IsUnicode());
  }
}

std::string FormatAsText(const Value& v) {
  return convert::TextOf(v, 0, true);
}

}  // namespace engine
