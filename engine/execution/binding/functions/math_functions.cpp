// Mathematical functions: ABS, SIGN, FLOOR, CEILING, ROUND, POWER, SQRT, EXP, LOG, LOG10.
#include <algorithm>
#include <cmath>

#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

using namespace builtin;

// The argument's own type; float for text and NULL, int for bit.
SqlType NumericArgType(const BoundArgs& args) {
  SqlType t = args[0]->type;
  if (t.IsCharacter() || t.id == TypeId::kNull) t = SqlType::Float();
  if (t.id == TypeId::kBit) t = SqlType::Int();
  return t;
}

// FLOOR and CEILING of a decimal keep its precision with no decimals.
SqlType WholeType(const BoundArgs& args) {
  SqlType t = NumericArgType(args);
  if (t.id == TypeId::kDecimal) t = SqlType::Decimal(t.precision, 0);
  return t;
}

Value Abs(Context& ctx, const FunctionExpr& f) {
  Value v = Arg(ctx, f, 0);
  if (v.is_null()) return Value::Null(f.type);
  std::optional<int> c = Compare(v, Value::Int(0));
  return ConvertValue(*c < 0 ? Negate(v) : v, f.type);
}

Value Sign(Context& ctx, const FunctionExpr& f) {
  Value v = Arg(ctx, f, 0);
  if (v.is_null()) return Value::Null(f.type);
  std::optional<int> c = Compare(v, Value::Int(0));
  return ConvertValue(Value::Int(*c < 0 ? -1 : *c > 0 ? 1 : 0), f.type);
}

// FLOOR (toward -infinity) and CEILING (toward +infinity).
template <bool kFloor>
Value Whole(Context& ctx, const FunctionExpr& f) {
  Value v = Arg(ctx, f, 0);
  if (v.is_null()) return Value::Null(f.type);
  if (f.type.IsApproxNumeric()) {
    double d = ConvertValue(v, SqlType::Float()).float_value();
    return ConvertValue(Value::Float(kFloor ? std::floor(d) : std::ceil(d)), f.type);
  }
  if (f.type.IsInteger()) return ConvertValue(v, f.type);
  // decimal and money: the truncated value, one step further when truncation went the other way.
  Value whole = ConvertValue(v, SqlType::Decimal(38, 0), ConversionKind::kExplicit);
  std::optional<int> cmp = Compare(ConvertValue(whole, v.type()), v);
  if (kFloor && cmp && *cmp > 0) whole = Arithmetic(ArithOp::kSub, whole, Value::Int(1));
  if (!kFloor && cmp && *cmp < 0) whole = Arithmetic(ArithOp::kAdd, whole, Value::Int(1));
  return ConvertValue(whole, f.type);
}

SqlType RoundType(const BoundArgs& args) {
  SqlType t = args[0]->type;
  if (t.IsCharacter() || t.id == TypeId::kNull) t = SqlType::Float();
  return t;
}

// ROUND(x, places [, truncate]): half away from zero, or truncated when the third argument is
// given and not 0; the type of x is kept.
Value Round(Context& ctx, const FunctionExpr& f) {
  Value v = Arg(ctx, f, 0), p = Arg(ctx, f, 1);
  if (v.is_null() || p.is_null()) return Value::Null(f.type);
  // Past 400 places either way every float and decimal value rounds the same (to itself, or to 0),
  // so the count is bounded before it is used in arithmetic.
  constexpr int64_t kPlacesBound = 400;
  int64_t places = std::clamp<int64_t>(IntArg(p), -kPlacesBound, kPlacesBound);
  bool truncate = false;
  if (f.args.size() > 2) {
    Value t = Arg(ctx, f, 2);
    truncate = !t.is_null() && IntArg(t) != 0;
  }
  if (f.type.IsApproxNumeric()) {
    double d = ConvertValue(v, SqlType::Float()).float_value();
    // Scaled in two steps so that neither 10^places nor d * 10^places leaves the double range
    // when the other would not.
    double scale = std::pow(10.0, static_cast<double>(places));
    double scaled = d * scale;
    double r = d;
    if (scale == 0.0) {
      r = 0.0;  // places below -308: nothing is left of any float
    } else if (std::isfinite(scaled) && std::isfinite(scale)) {
      r = (truncate ? std::trunc(scaled) : std::round(scaled)) / scale;
    }  // else places beyond the float's digits: d is unchanged
    return ConvertValue(Value::Float(r), f.type);
  }
  // Exact types: round the decimal form at `places`, keeping the type.
  SqlType work = SqlType::Decimal(38, std::max<int>(f.type.IsInteger() ? 0 : f.type.scale, 0));
  Int128 m = ConvertValue(v, work).mantissa();
  int64_t drop = work.scale - places;
  if (drop > 38) {
    m = 0;  // every digit of a decimal(38) is dropped
  } else if (drop > 0) {
    Int128 pow10 = 1;
    for (int i = 0; i < drop && i < 38; ++i) pow10 *= 10;
    Int128 q = m / pow10, r = m % pow10;
    if (!truncate && (r >= pow10 / 2 || -r >= pow10 / 2)) q += (m < 0 ? -1 : 1);
    m = q * pow10;
  }
  return ConvertValue(Value::Decimal(m, 38, work.scale), f.type);
}

// POWER's return type follows its first argument: int for int, smallint and tinyint, bigint for
// bigint, decimal(38, s) for decimal(p, s), money for money and smallmoney, float otherwise.
SqlType PowerType(const BoundArgs& args) {
  const SqlType& t = args[0]->type;
  switch (t.id) {
    case TypeId::kTinyInt:
    case TypeId::kSmallInt:
    case TypeId::kInt:
      return SqlType::Int();
    case TypeId::kBigInt:
      return SqlType::BigInt();
    case TypeId::kDecimal:
      return SqlType::Decimal(38, t.scale);
    case TypeId::kMoney:
    case TypeId::kSmallMoney:
      return SqlType::Money();
    default:
      return SqlType::Float();
  }
}
SqlType Float(const BoundArgs&) {
  return SqlType::Float();
}

// The result of a floating-point function: 3623 for a domain error (NaN).
Value FloatResult(double r, const FunctionExpr& f) {
  if (std::isnan(r)) throw errors::InvalidFloatingPointOperation();
  return ConvertValue(Value::Float(r), f.type, ConversionKind::kExplicit);
}

double FloatArg(const Value& v) {
  return ConvertValue(v, SqlType::Float()).float_value();
}

Value Power(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  Value b = Arg(ctx, f, 1);
  if (b.is_null()) return Value::Null(f.type);
  double r = std::pow(FloatArg(a), FloatArg(b));
  if (f.type.IsInteger() && !std::isnan(r)) {
    // An integer result that does not fit its type names the value (232).
    double limit = f.type.id == TypeId::kInt ? 2147483648.0 : 9223372036854775808.0;
    if (!(r < limit && r >= -limit)) throw errors::OverflowForType(f.type, r);
  }
  return FloatResult(r, f);
}

template <double (*kFn)(double)>
Value OfFloat(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  return FloatResult(kFn(FloatArg(a)), f);
}

double Sqrt(double x) {
  return std::sqrt(x);
}
double Exp(double x) {
  return std::exp(x);
}
double Log(double x) {
  return std::log(x);
}
double Log10(double x) {
  return std::log10(x);
}

constexpr BuiltinFunction kFunctions[] = {
    {"ABS", 1, 1, NumericArgType, Abs},      {"SIGN", 1, 1, NumericArgType, Sign},
    {"FLOOR", 1, 1, WholeType, Whole<true>}, {"CEILING", 1, 1, WholeType, Whole<false>},
    {"ROUND", 2, 3, RoundType, Round},       {"POWER", 2, 2, PowerType, Power},
    {"SQRT", 1, 1, Float, OfFloat<Sqrt>},    {"EXP", 1, 1, Float, OfFloat<Exp>},
    {"LOG", 1, 1, Float, OfFloat<Log>},      {"LOG10", 1, 1, Float, OfFloat<Log10>},
};

}  // namespace

std::span<const BuiltinFunction> MathFunctions() {
  return kFunctions;
}

}  // namespace engine
