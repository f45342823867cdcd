// Pieces of ConvertValue shared between conversion.cpp, format.cpp and binary.cpp.
//
// Internal to engine/types.
#pragma once

#include <string>
#include <string_view>

#include "engine/types/value.h"

namespace engine::convert {

// Families of types that convert alike.
enum class Family {
  kNull,
  kBit,
  kInteger,
  kDecimal,
  kMoney,
  kApprox,
  kDateTime,
  kChar,   // char, varchar
  kNChar,  // nchar, nvarchar
  kText,
  kNText,
  kBinary,  // binary, varbinary
  kImage,
  kGuid,
};
Family FamilyOf(const SqlType& t);
bool IsNumberFamily(Family f);

// The text of a non-NULL value in CONVERT's style, before fitting to a length. Binary sources
// decode as code-page bytes, or as UTF-16 when `unicode` (the nvarchar targets).
std::string TextOf(const Value& v, int style, bool unicode);
// v (not NULL) converted to a character type, fitted to its length.
Value ToCharacter(const Value& v, const SqlType& to, int style);

// v (not NULL) converted to a binary type, fitted to its length.
Value ToBinary(const Value& v, const SqlType& to, int style);
// v (not NULL, of a binary type) converted to a number or date type.
Value FromBinary(const Value& v, const SqlType& to);
// v (not NULL, character or binary) converted to uniqueidentifier (upper-case text form).
Value ToGuid(const Value& v);
// The 16 bytes of a uniqueidentifier's text form in the order the text shows them.
std::string GuidDisplayBytes(std::string_view text);

// Float text in SQL Server's style 0 ("%.6g" with a three-digit exponent: "1.23457e+008").
std::string FloatText(double d, int style);

}  // namespace engine::convert
