// SqlType and Value: the engine's data types and values, with SQL Server's meaning.
//
// A SqlType is a type as declared (int, nvarchar(50), decimal(18,2), ...). A Value is one datum of
// a type, or NULL of a type. Values are plain copyable types; no shared state.
//
// Text is held as UTF-8 in every character type; lengths count characters (code points), so
// varchar(n) and nvarchar(n) both hold n characters. Binary types hold raw bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

__extension__ typedef __int128 Int128;

// Stored by ordinal in the catalogue's table definitions (engine/catalog/FORMAT.md): append-only,
// never reorder or reuse a value.
enum class TypeId : uint8_t {
  kNull,  // the type of an untyped NULL literal; converts to anything
  kBit,
  kTinyInt,
  kSmallInt,
  kInt,
  kBigInt,
  kDecimal,  // decimal and numeric (p, s)
  kSmallMoney,
  kMoney,
  kReal,
  kFloat,
  kSmallDateTime,
  kDateTime,
  kChar,
  kVarChar,
  kText,
  kNChar,
  kNVarChar,
  kNText,
  kBinary,
  kVarBinary,
  kImage,
  kUniqueIdentifier,
};

struct SqlType {
  static constexpr int32_t kMax = -1;  // length of the (MAX) types

  TypeId id = TypeId::kNull;
  int32_t length = 0;     // characters for character types, bytes for binary types; kMax for MAX
  uint8_t precision = 0;  // decimal precision (1..38); set for every exact numeric type
  uint8_t scale = 0;      // decimal scale; 4 for money

  static SqlType Null() { return {}; }
  static SqlType Of(TypeId id);  // the type with its default length/precision (int, money, ...)
  static SqlType Bit() { return Of(TypeId::kBit); }
  static SqlType Int() { return Of(TypeId::kInt); }
  static SqlType BigInt() { return Of(TypeId::kBigInt); }
  static SqlType Float() { return Of(TypeId::kFloat); }
  static SqlType Money() { return Of(TypeId::kMoney); }
  static SqlType DateTime() { return Of(TypeId::kDateTime); }
  static SqlType Decimal(int precision, int scale);
  static SqlType VarChar(int32_t length) { return {TypeId::kVarChar, length, 0, 0}; }
  static SqlType NVarChar(int32_t length) { return {TypeId::kNVarChar, length, 0, 0}; }

  // Parses a type as written in DDL, CAST or DECLARE: the name (any letter case, "integer" and
  // "numeric" accepted) and its arguments as written ("50", "MAX", "18", "2").
  // Returns nullopt for an unknown name; the caller raises 2715. Throws SqlError for bad arguments
  // (e.g. 131 "The size (9000) given to the type 'varchar' exceeds the maximum allowed for any
  // data type (8000).", 2750 "Column or parameter #N: Specified column precision 40 is greater
  // than the maximum precision of 38.").
  static std::optional<SqlType> FromName(std::string_view name,
                                         const std::vector<std::string>& args);
  // As FromName, for the target of CAST and CONVERT: a character or binary type written without
  // a length is 30 long there ("varchar" -> varchar(30)), not 1.
  static std::optional<SqlType> FromCastName(std::string_view name,
                                             const std::vector<std::string>& args);

  // The type as SQL Server names it in DDL and messages: "int", "nvarchar(50)", "nvarchar(max)",
  // "decimal(18,2)", "money", "datetime".
  std::string ToString() const;
  // The bare name as used in error messages ("nvarchar", "int", "numeric" for decimal).
  std::string Name() const;

  bool IsCharacter() const;      // char, varchar, text, nchar, nvarchar, ntext
  bool IsUnicode() const;        // nchar, nvarchar, ntext
  bool IsBinary() const;         // binary, varbinary, image
  bool IsInteger() const;        // bit, tinyint, smallint, int, bigint
  bool IsExactNumeric() const;   // integers, decimal, money types
  bool IsApproxNumeric() const;  // real, float
  bool IsNumeric() const;        // exact or approximate
  bool IsDateTime() const;       // datetime, smalldatetime
  bool IsLob() const;            // text, ntext, image (not comparable, not sortable)
  // SQL Server's data type precedence: a larger number wins when two types meet.
  int Precedence() const;

  bool operator==(const SqlType& o) const = default;
};

class Value {
 public:
  Value() = default;  // untyped NULL

  static Value Null(const SqlType& type);
  static Value Bit(bool b);
  // Integer of the given integer type; REQUIRES: the value fits the type.
  static Value Integer(TypeId id, int64_t v);
  static Value Int(int64_t v) { return Integer(TypeId::kInt, v); }
  static Value BigInt(int64_t v) { return Integer(TypeId::kBigInt, v); }
  // decimal(p, s) with value mantissa * 10^-s; REQUIRES: the mantissa fits p digits.
  static Value Decimal(Int128 mantissa, int precision, int scale);
  // money (or smallmoney) with value mantissa * 10^-4.
  static Value Money(Int128 mantissa, TypeId id = TypeId::kMoney);
  static Value Float(double d);
  static Value Real(double d);
  // datetime (or smalldatetime): ticks of 1/300 second since 1900-01-01 00:00:00.
  static Value DateTime(int64_t ticks, TypeId id = TypeId::kDateTime);
  // A character value of a character type; REQUIRES: valid UTF-8.
  static Value String(std::string utf8, const SqlType& type);
  static Value VarChar(std::string utf8);   // varchar of the text's own length
  static Value NVarChar(std::string utf8);  // nvarchar of the text's own length
  static Value Binary(std::string bytes, const SqlType& type);

  const SqlType& type() const { return type_; }
  bool is_null() const { return null_; }

  // REQUIRES: !is_null() and an integer type (bit included).
  int64_t int_value() const { return u_.i; }
  // REQUIRES: !is_null() and real or float.
  double float_value() const { return u_.f; }
  // REQUIRES: !is_null() and decimal or a money type; scale is type().scale.
  Int128 mantissa() const { return u_.m; }
  // REQUIRES: !is_null() and a datetime type.
  int64_t ticks() const { return u_.i; }
  // REQUIRES: !is_null() and a character or binary type.
  const std::string& str() const { return s_; }

  // Changes the declared type without touching the datum (for column storage and CAST to the
  // same family). REQUIRES: same representation family.
  void set_type(const SqlType& t) { type_ = t; }

  // True when the value is a true bit / non-zero number; used for bit columns in tests.
  bool operator==(const Value& o) const;  // identical type and datum (not SQL equality)

 private:
  SqlType type_;
  bool null_ = true;
  union {
    int64_t i;
    double f;
    Int128 m;
  } u_{};
  std::string s_;
};

}  // namespace engine
