// Exact decimal arithmetic for decimal, money and the conversions between exact types.
//
// A decimal value is a sign, a magnitude and a scale (value = magnitude * 10^-scale). Magnitudes
// are 512-bit unsigned integers so that products and scaled dividends of two 38-digit operands
// never overflow in the middle of a computation; results are checked against the target precision.
//
// Internal to engine/types. Thread safety: plain value types.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/types/value.h"

namespace engine::dec {

__extension__ typedef unsigned __int128 UInt128;

// An unsigned 512-bit integer.
class Wide {
 public:
  Wide() = default;
  static Wide From(UInt128 v);

  bool IsZero() const;
  int Compare(const Wide& o) const;
  bool operator<(const Wide& o) const { return Compare(o) < 0; }
  bool operator==(const Wide& o) const { return w_ == o.w_; }

  Wide& Add(const Wide& o);
  // REQUIRES: *this >= o.
  Wide& Sub(const Wide& o);
  Wide Mul(const Wide& o) const;  // low 512 bits of the product
  Wide& MulSmall(uint64_t m);
  // Divides in place; returns the remainder. REQUIRES: d != 0.
  uint64_t DivSmall(uint64_t d);
  // q = n / d, r = n % d. REQUIRES: d != 0.
  static void DivMod(const Wide& n, const Wide& d, Wide* q, Wide* r);

  bool FitsU128() const;
  UInt128 ToU128() const;        // REQUIRES: FitsU128()
  std::string ToDigits() const;  // decimal digits, "0" for zero

 private:
  int BitLength() const;
  bool Bit(int i) const { return (w_[static_cast<size_t>(i / 64)] >> (i % 64)) & 1; }
  void SetBit(int i) { w_[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64); }
  void ShiftLeft1();

  std::array<uint64_t, 8> w_{};
};

// 10^k. REQUIRES: 0 <= k <= 150.
const Wide& Pow10(int k);

struct Decimal {
  bool negative = false;
  Wide magnitude;
  int scale = 0;
};

Decimal FromMantissa(Int128 mantissa, int scale);
// The exact (precision, scale) an exact numeric type takes part in decimal arithmetic as:
// int -> (10,0), money -> (19,4), decimal(p,s) -> (p,s).
void ExactPrecisionScale(const SqlType& t, int* precision, int* scale);
// The value of an exact numeric value (integers, bit, decimal, money). REQUIRES: !v.is_null().
Decimal FromExactValue(const Value& v);

// Changes the scale; when digits are dropped, rounds half away from zero (or truncates).
Decimal Rescale(const Decimal& d, int scale, bool round = true);
// Number of decimal digits of the magnitude (0 for zero).
int DigitCount(const Wide& w);
// The mantissa when the magnitude fits `precision` digits.
std::optional<Int128> ToMantissa(const Decimal& d, int precision);
// Truncates the fraction; nullopt when the integer part does not fit an int64.
std::optional<int64_t> ToInt64Truncated(const Decimal& d);
int Compare(const Decimal& a, const Decimal& b);

// "-12.50": all scale digits, a leading "0" before the point.
std::string ToText(const Decimal& d);
std::string MantissaText(Int128 mantissa, int scale);
// Nearest double.
double ToDouble(const Decimal& d);

enum class ParseStatus { kOk, kSyntax, kOverflow };
struct Parsed {
  ParseStatus status = ParseStatus::kSyntax;
  Decimal value;
};
// Parses [+|-]digits[.digits] with optional exponent ([eE][+|-]digits) when allow_exponent.
// Leading/trailing blanks are the caller's business. kOverflow for absurdly long numbers.
Parsed Parse(std::string_view text, bool allow_exponent);
// The shortest text of a double that reads back to the same double ("0.1", "2.675", "1e+20").
std::string ShortestText(double d);

}  // namespace engine::dec
