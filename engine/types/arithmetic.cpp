// Arithmetic operators: result types by SQL Server's precedence and precision/scale rules, and the
// computations for each result family.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/types/convert_internal.h"
#include "engine/types/datetime_text.h"
#include "engine/types/decimal_math.h"
#include "engine/types/operations.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

// The words returned here go into the operand type errors raised by ArithmeticResultType and
// Arithmetic.
const char* OperatorName(ArithOp op) {
  switch (op) {
    case ArithOp::kAdd:
      return "add";
    case ArithOp::kSub:
      return "subtract";
    case ArithOp::kMul:
      return "multiply";
    case ArithOp::kDiv:
      return "divide";
    case ArithOp::kMod:
      return "modulo";
    case ArithOp::kBitAnd:
      return "boolean AND";
    case ArithOp::kBitOr:
      return "boolean OR";
    case ArithOp::kBitXor:
      return "boolean XOR";
  }
  return "?";
}

bool IsBitwise(ArithOp op) {
  return op == ArithOp::kBitAnd || op == ArithOp::kBitOr || op == ArithOp::kBitXor;
}

// Both ArithmeticResultType and Arithmetic use this test to tell concatenation from numeric
// addition.
bool IsCharOrBinary(const SqlType& t) {
  return t.IsCharacter() || t.IsBinary();
}

// Precision and scale of a decimal result, capped at 38: when the integral part needs fewer than
// 32 digits the scale gives way to it; otherwise the scale drops to 6 (or stays, if below 6).
SqlType CappedDecimal(int precision, int scale) {
  // Integral digits are kept at the expense of the scale. Precision 41 with scale 20 has 21
  // integral digits, which leaves 17 for the scale: decimal(38,17). Precision 77 with scale 20 has
  // 57, so the floor of 6 applies: decimal(38,6), and a value too large for that fails later in
  // DecimalOp.
  if (precision > 38) {
    int integral = precision - scale;
    scale = std::min(scale, std::max(38 - integral, 6));
    precision = 38;
  }
  return SqlType::Decimal(precision, scale);
}

// Works from the types alone, so a column's type does not depend on its rows. Each case finds the
// scale and the integral digits it needs, then leaves the cap at 38 to CappedDecimal.
SqlType DecimalResult(ArithOp op, const SqlType& a, const SqlType& b) {
  int p1, s1, p2, s2;
  dec::ExactPrecisionScale(a, &p1, &s1);
  dec::ExactPrecisionScale(b, &p2, &s2);
  switch (op) {
    case ArithOp::kAdd:
    case ArithOp::kSub: {
      // The extra digit is for the carry: decimal(10,2) + decimal(5,4) needs 8 integral digits, 4
      // decimals and one more, giving decimal(13,4).
      int s = std::max(s1, s2);
      return CappedDecimal(std::max(p1 - s1, p2 - s2) + s + 1, s);
    }
    case ArithOp::kMul:
      return CappedDecimal(p1 + p2 + 1, s1 + s2);
    case ArithOp::kDiv: {
      // For decimal(10,2) / decimal(5,1) the scale is max(6, 2 + 5 + 1) = 8 and the precision 10 -
      // 2 + 1 + 8 = 17.
      int s = std::max(6, s1 + p2 + 1);
      return CappedDecimal(p1 - s1 + s2 + s, s);
    }
    default: {
      // A remainder is smaller than the divisor and no larger than the dividend, so the smaller
      // count of integral digits is enough: decimal(10,2) % decimal(5,1) is decimal(6,2).
      int s = std::max(s1, s2);
      return CappedDecimal(std::min(p1 - s1, p2 - s2) + s, s);
    }
  }
}

// The result has a fixed length only when both operands have one, and two binaries give varbinary
// even then. Text wins over binary, and Unicode over non-Unicode: char(5) + varchar(10) is
// varchar(15).
SqlType Concatenation(const SqlType& a, const SqlType& b) {
  bool text = a.IsCharacter() || b.IsCharacter();
  bool unicode = a.IsUnicode() || b.IsUnicode();
  bool fixed = (a.id == TypeId::kChar || a.id == TypeId::kNChar || a.id == TypeId::kBinary) &&
               (b.id == TypeId::kChar || b.id == TypeId::kNChar || b.id == TypeId::kBinary);
  SqlType t;
  if (!text) {
    t.id = TypeId::kVarBinary;
  } else if (unicode) {
    t.id = fixed ? TypeId::kNChar : TypeId::kNVarChar;
  } else {
    t.id = fixed ? TypeId::kChar : TypeId::kVarChar;
  }
  // Beyond the cap the declared length stops growing, so nvarchar(3000) + nvarchar(2000) is
  // nvarchar(4000) and Concatenate cuts the value to match. Only a MAX operand lifts the limit.
  int32_t cap = unicode ? 4000 : 8000;
  if (a.length == SqlType::kMax || b.length == SqlType::kMax) {
    t.length = SqlType::kMax;
  } else {
    t.length = std::min<int32_t>(cap, a.length + b.length);
  }
  return t;
}

// Takes a 128-bit value so that a result beyond 64 bits arrives intact and is refused here instead
// of wrapping.
Value CheckedInt(Int128 v, const SqlType& t) {
  int64_t lo = t.id == TypeId::kTinyInt    ? 0
               : t.id == TypeId::kSmallInt ? -32768
               : t.id == TypeId::kInt      ? std::numeric_limits<int32_t>::min()
                                           : std::numeric_limits<int64_t>::min();
  int64_t hi = t.id == TypeId::kTinyInt    ? 255
               : t.id == TypeId::kSmallInt ? 32767
               : t.id == TypeId::kInt      ? std::numeric_limits<int32_t>::max()
                                           : std::numeric_limits<int64_t>::max();
  // Must come before the range test: the bounds above have no entry for bit, for which a non-zero
  // value simply becomes 1.
  if (t.id == TypeId::kBit) return Value::Bit(v != 0);
  if (v < lo || v > hi) throw errors::ArithmeticOverflow("expression", t);
  return Value::Integer(t.id, static_cast<int64_t>(v));
}

Value IntegerOp(ArithOp op, int64_t x, int64_t y, const SqlType& t) {
  // Widening comes first because a sum or product of two 64-bit values may not fit in 64 bits,
  // while it does fit in 128. The lowest bigint divided by -1 is likewise computed exactly and
  // then rejected by CheckedInt. Division truncates toward zero and the remainder takes the
  // dividend's sign: -7 / 2 is -3 and -7 % 2 is -1.
  Int128 a = x, b = y;
  switch (op) {
    case ArithOp::kAdd:
      return CheckedInt(a + b, t);
    case ArithOp::kSub:
      return CheckedInt(a - b, t);
    case ArithOp::kMul:
      return CheckedInt(a * b, t);
    case ArithOp::kDiv:
      if (b == 0) throw errors::DivideByZero();
      return CheckedInt(a / b, t);
    case ArithOp::kMod:
      if (b == 0) throw errors::DivideByZero();
      return CheckedInt(a % b, t);
    case ArithOp::kBitAnd:
      return CheckedInt(x & y, t);
    case ArithOp::kBitOr:
      return CheckedInt(x | y, t);
    case ArithOp::kBitXor:
      return CheckedInt(x ^ y, t);
  }
  return {};
}

// Amounts are integers counting ten-thousandths, so 1.50 is 15000. Addition, subtraction and
// remainder need no rescaling; multiplication and division do.
Value MoneyOp(ArithOp op, Int128 a, Int128 b, const SqlType& t) {
  Int128 r = 0;
  switch (op) {
    case ArithOp::kAdd:
      r = a + b;
      break;
    case ArithOp::kSub:
      r = a - b;
      break;
    case ArithOp::kMul: {
      // Product at scale 8, rounded half away from zero to scale 4.
      Int128 p = a * b;
      // The remainder has the sign of the product, hence one test for each direction. 1.5 * 0.0001
      // is 15000 * 1 = 15000, so q is 1 and rem 5000, which rounds up to 2, that is 0.0002.
      Int128 q = p / 10000, rem = p % 10000;
      if (rem >= 5000) ++q;
      if (rem <= -5000) --q;
      r = q;
      break;
    }
    case ArithOp::kDiv:
      if (b == 0) throw errors::DivideByZero();
      // Multiplying before dividing keeps the four decimals: 10 / 3 is 100000 * 10000 / 30000 =
      // 33333, that is 3.3333.
      r = a * 10000 / b;  // money division truncates to four decimals
      break;
    case ArithOp::kMod:
      if (b == 0) throw errors::DivideByZero();
      r = a % b;
      break;
    // Bitwise operators do not get this far, as ArithmeticResultType accepts them only for
    // integers.
    default:
      break;
  }
  Int128 limit = t.id == TypeId::kMoney ? Int128{std::numeric_limits<int64_t>::max()}
                                        : Int128{std::numeric_limits<int32_t>::max()};
  if (r > limit || r < -limit - 1) throw errors::ArithmeticOverflow("expression", t);
  return Value::Money(r, t.id);
}

// Zero never carries a minus sign, whatever the signs of the operands were.
dec::Decimal Signed(bool negative, const dec::Wide& magnitude, int scale) {
  return dec::Decimal{negative && !magnitude.IsZero(), magnitude, scale};
}

Value DecimalOp(ArithOp op, const dec::Decimal& a, const dec::Decimal& b, const SqlType& t) {
  dec::Decimal r;
  switch (op) {
    case ArithOp::kAdd:
    case ArithOp::kSub: {
      int s = std::max(a.scale, b.scale);
      dec::Decimal x = dec::Rescale(a, s), y = dec::Rescale(b, s);
      // Subtraction is addition with y's sign flipped. Equal signs add the magnitudes; otherwise
      // the smaller is taken from the larger, whose sign the result gets. 1.5 - 2.25 becomes 150
      // and 225 at scale 2, and 225 - 150 with y's flipped sign gives -0.75.
      bool y_negative = op == ArithOp::kSub ? !y.negative : y.negative;
      if (x.negative == y_negative) {
        r = Signed(x.negative, x.magnitude.Add(y.magnitude), s);
      } else if (x.magnitude.Compare(y.magnitude) >= 0) {
        r = Signed(x.negative, x.magnitude.Sub(y.magnitude), s);
      } else {
        r = Signed(y_negative, y.magnitude.Sub(x.magnitude), s);
      }
      r = dec::Rescale(r, t.scale);
      break;
    }
    case ArithOp::kMul:
      r = dec::Rescale(
          Signed(a.negative != b.negative, a.magnitude.Mul(b.magnitude), a.scale + b.scale),
          t.scale);
      break;
    case ArithOp::kDiv: {
      if (b.magnitude.IsZero()) throw errors::DivideByZero();
      // a / b at scale t.scale = (a * 10^(t.scale + sb - sa)) / b, truncated.
      int shift = t.scale + b.scale - a.scale;
      // For 1.00 / 3 with a result scale of 6, the shift is 6 + 0 - 2 = 4, so 100 becomes 1000000
      // and the quotient 333333 reads as 0.333333. A negative shift scales the divisor instead,
      // which keeps the exponent given to Pow10 non-negative.
      dec::Wide n = a.magnitude, d = b.magnitude;
      if (shift >= 0) {
        n = n.Mul(dec::Pow10(shift));
      } else {
        d = d.Mul(dec::Pow10(-shift));
      }
      dec::Wide q, rem;
      dec::Wide::DivMod(n, d, &q, &rem);
      r = Signed(a.negative != b.negative, q, t.scale);
      break;
    }
    case ArithOp::kMod: {
      if (b.magnitude.IsZero()) throw errors::DivideByZero();
      // At a common scale the remainder of the magnitudes is the decimal remainder, and the sign
      // comes from the dividend alone: -7.5 % 2 is 75 mod 20 = 15 at scale 1, so -1.5.
      int s = std::max(a.scale, b.scale);
      dec::Wide q, rem;
      dec::Wide::DivMod(dec::Rescale(a, s).magnitude, dec::Rescale(b, s).magnitude, &q, &rem);
      r = dec::Rescale(Signed(a.negative, rem, s), t.scale);
      break;
    }
    default:
      break;
  }
  // The result type may have been capped at 38 digits, so the value can still be too large for it;
  // an empty mantissa means overflow.
  auto m = dec::ToMantissa(r, t.precision);
  if (!m) throw errors::ArithmeticOverflow("expression", t);
  return Value::Decimal(*m, t.precision, t.scale);
}

Value FloatOp(ArithOp op, double a, double b, const SqlType& t) {
  double r = 0;
  switch (op) {
    case ArithOp::kAdd:
      r = a + b;
      break;
    case ArithOp::kSub:
      r = a - b;
      break;
    case ArithOp::kMul:
      r = a * b;
      break;
    case ArithOp::kDiv:
      if (b == 0) throw errors::DivideByZero();
      r = a / b;
      break;
    default:
      break;
  }
  // The work is done in double even for real, so a real result beyond FLT_MAX is still finite here
  // and needs its own test before it is narrowed.
  if (std::isinf(r) || std::isnan(r) || (t.id == TypeId::kReal && std::fabs(r) > FLT_MAX)) {
    throw errors::ArithmeticOverflow("expression", t);
  }
  return t.id == TypeId::kReal ? Value::Real(r) : Value::Float(r);
}

// An operand of datetime arithmetic as ticks: datetimes as they are, numbers as days.
int64_t OperandTicks(const Value& v) {
  const SqlType& t = v.type();
  if (t.IsDateTime()) return v.ticks();
  if (t.IsInteger()) {
    // The number of days is bounded before the multiplication, because a wrapped product could
    // pass DateTimeOp's range check as a valid date.
    if (std::abs(v.int_value()) > 100'000'000)
      throw errors::ArithmeticOverflow("expression", SqlType::DateTime());
    return v.int_value() * kTicksPerDay;
  }
  if (t.IsExactNumeric()) {
    // Multiplying before the scale is dropped keeps the fraction of a day: 1.5 becomes one and a
    // half days of ticks, not one.
    dec::Decimal d = dec::FromExactValue(v);
    d.magnitude = d.magnitude.Mul(dec::Wide::From(kTicksPerDay));
    auto ticks = dec::ToInt64Truncated(dec::Rescale(d, 0));
    if (!ticks) throw errors::ArithmeticOverflow("expression", SqlType::DateTime());
    return *ticks;
  }
  if (t.IsApproxNumeric()) {
    double ticks = v.float_value() * static_cast<double>(kTicksPerDay);
    // Written as a negated comparison so that NaN is refused too. The bound also keeps llround's
    // result within 64 bits.
    if (!(std::fabs(ticks) < 1e18))
      throw errors::ArithmeticOverflow("expression", SqlType::DateTime());
    return static_cast<int64_t>(std::llround(ticks));
  }
  return ConvertValue(v, SqlType::DateTime()).ticks();
}

Value DateTimeOp(ArithOp op, const Value& a, const Value& b, const SqlType& t) {
  int64_t x = OperandTicks(a), y = OperandTicks(b);
  // Subtracting two datetimes gives a datetime as well: the difference in ticks, counted from tick
  // zero.
  int64_t r = op == ArithOp::kAdd ? x + y : x - y;
  bool small = t.id == TypeId::kSmallDateTime;
  // Rounding precedes the range check because it can carry a value past the limit.
  if (small) r = datetime::RoundToMinute(r);
  if (r < datetime::MinTicks(small) || r > datetime::MaxTicks(small)) {
    throw errors::ArithmeticOverflow("expression", t);
  }
  return Value::DateTime(r, t.id);
}

Value Concatenate(const Value& a, const Value& b, const SqlType& t) {
  // Both operands are converted without a length limit, so neither is cut or padded to the
  // result's length on its own; only the joined string is cut, and without an error.
  SqlType unbounded = t;
  unbounded.id =
      t.IsCharacter() ? (t.IsUnicode() ? TypeId::kNVarChar : TypeId::kVarChar) : TypeId::kVarBinary;
  unbounded.length = SqlType::kMax;
  std::string s = ConvertValue(a, unbounded).str() + ConvertValue(b, unbounded).str();
  if (t.length != SqlType::kMax) {
    // Text is measured in characters and binary in bytes, so size() would be the wrong measure for
    // text.
    if (t.IsCharacter()) {
      if (CharLength(s) > t.length) s = CharSubstr(s, 0, t.length);
    } else if (s.size() > static_cast<size_t>(t.length)) {
      s.resize(static_cast<size_t>(t.length));
    }
  }
  return Value::String(std::move(s), t);
}

}  // namespace

// Decides from the types alone whether an operation is allowed and throws if not. Arithmetic calls
// it first and relies on its refusals.
SqlType ArithmeticResultType(ArithOp op, const SqlType& a_in, const SqlType& b_in) {
  if (a_in.id == TypeId::kNull && b_in.id == TypeId::kNull) return SqlType::Int();
  // An untyped NULL takes the other operand's type, while the errors below still name the types as
  // given.
  const SqlType& a = a_in.id == TypeId::kNull ? b_in : a_in;
  const SqlType& b = b_in.id == TypeId::kNull ? a_in : b_in;
  const char* name = OperatorName(op);
  if (a.IsLob() || b.IsLob()) {
    if (a.id == b.id) throw errors::OperandTypeInvalid(a, name);
    throw errors::TypesIncompatible(a_in, b_in, name);
  }
  const SqlType& high = a.Precedence() >= b.Precedence() ? a : b;
  const SqlType& low = a.Precedence() >= b.Precedence() ? b : a;
  if (!CanConvertImplicitly(low, high)) throw errors::TypesIncompatible(a_in, b_in, name);
  if (op == ArithOp::kAdd && IsCharOrBinary(a) && IsCharOrBinary(b)) return Concatenation(a, b);
  // Settled before the family switch, which refuses bit for the arithmetic operators.
  if (IsBitwise(op)) {
    if (!high.IsInteger()) throw errors::OperandTypeInvalid(high, name);
    return SqlType::Of(high.id);
  }
  switch (convert::FamilyOf(high)) {
    case convert::Family::kBit:
      throw errors::OperandTypeInvalid(high, name);
    case convert::Family::kInteger:
    case convert::Family::kMoney:
      return SqlType::Of(high.id);
    case convert::Family::kApprox:
      if (op == ArithOp::kMod) throw errors::OperandTypeInvalid(high, name);
      return SqlType::Of(high.id);
    case convert::Family::kDecimal: {
      // A character operand takes part as the decimal operand's own type.
      const SqlType& x = a.IsExactNumeric() ? a : high;
      const SqlType& y = b.IsExactNumeric() ? b : high;
      return DecimalResult(op, x, y);
    }
    case convert::Family::kDateTime:
      if (op != ArithOp::kAdd && op != ArithOp::kSub) throw errors::OperandTypeInvalid(high, name);
      return SqlType::Of(high.id);
    default:
      throw errors::OperandTypeInvalid(high, name);
  }
}

Value Arithmetic(ArithOp op, const Value& a, const Value& b) {
  // The type comes before the NULL test, so incompatible operands fail even when one is NULL, and
  // a NULL result still has the right type.
  SqlType t = ArithmeticResultType(op, a.type(), b.type());
  if (a.is_null() || b.is_null()) return Value::Null(t);
  if (IsCharOrBinary(t)) return Concatenate(a, b, t);
  switch (convert::FamilyOf(t)) {
    case convert::Family::kBit:
    case convert::Family::kInteger:
      // Both operands take the result type before the computation, and that type is not widened:
      // tinyint 200 + tinyint 100 overflows, as 300 exceeds 255.
      return IntegerOp(op, ConvertValue(a, t).int_value(), ConvertValue(b, t).int_value(), t);
    case convert::Family::kMoney:
      return MoneyOp(op, ConvertValue(a, t).mantissa(), ConvertValue(b, t).mantissa(), t);
    case convert::Family::kApprox:
      return FloatOp(op, ConvertValue(a, SqlType::Float()).float_value(),
                     ConvertValue(b, SqlType::Float()).float_value(), t);
    case convert::Family::kDecimal: {
      auto operand = [&](const Value& v) {
        if (v.type().IsExactNumeric()) return dec::FromExactValue(v);
        // Text is read at the result's scale: beside a decimal(5,2) that is 2 for addition and 4
        // for multiplication. Exact numerics keep their own scale, which DecimalOp aligns.
        return dec::FromExactValue(ConvertValue(v, SqlType::Decimal(38, t.scale)));
      };
      return DecimalOp(op, operand(a), operand(b), t);
    }
    case convert::Family::kDateTime:
      return DateTimeOp(op, a, b, t);
    default:
      break;
  }
  throw errors::OperandTypeInvalid(t, OperatorName(op));
}

Value Negate(const Value& a) {
  const SqlType& t = a.type();
  if (t.id == TypeId::kNull) return Value::Null(SqlType::Int());
  // The type is checked before the value, so a NULL of an unsuitable type is refused too.
  if (t.id == TypeId::kBit || !t.IsNumeric()) throw errors::OperandTypeInvalid(t, "minus");
  if (a.is_null()) return a;
  // CheckedInt matters here: the lowest value of a signed type has no positive counterpart, and
  // any tinyint but 0 would leave its range.
  if (t.IsInteger()) return CheckedInt(-Int128{a.int_value()}, t);
  if (t.IsApproxNumeric())
    return t.id == TypeId::kReal ? Value::Real(-a.float_value()) : Value::Float(-a.float_value());
  if (t.id == TypeId::kDecimal) return Value::Decimal(-a.mantissa(), t.precision, t.scale);
  // Going through MoneyOp gives negation the same range check, which the lowest amount needs.
  return MoneyOp(ArithOp::kSub, 0, a.mantissa(), t);
}

Value BitNot(const Value& a) {
  const SqlType& t = a.type();
  if (t.id == TypeId::kNull) return Value::Null(SqlType::Int());
  if (!t.IsInteger()) throw errors::OperandTypeInvalid(t, "bitwise NOT");
  if (a.is_null()) return a;
  if (t.id == TypeId::kBit) return Value::Bit(a.int_value() == 0);
  // Tinyint is unsigned, so only the low eight bits are kept: ~5 is -6, and masking makes it 250.
  // For the signed types the complement is always in range and needs no check.
  if (t.id == TypeId::kTinyInt) return Value::Integer(t.id, ~a.int_value() & 0xFF);
  return Value::Integer(t.id, ~a.int_value());
}

}  // namespace engine
