// Date and time functions: GETDATE and its synonyms, YEAR, MONTH, DAY, DATEPART, DATENAME,
// DATEADD, DATEDIFF, DATEDIFF_BIG. The calendar arithmetic is engine/types' (operations.h).
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

using namespace builtin;

// A date argument as datetime (text and numbers convert as CAST does).
Value ToDateTime(const Value& v) {
  if (v.is_null() || v.type().IsDateTime()) return v;
  return ConvertValue(v, SqlType::DateTime());
}

Value Now(Context& ctx, const FunctionExpr&) {
  return Value::DateTime(ctx.session->Now());
}

// YEAR(d), MONTH(d), DAY(d): DATEPART of that part.
template <DatePart kPart>
Value PartOf(Context& ctx, const FunctionExpr& f) {
  Value d = ToDateTime(Arg(ctx, f, 0));
  if (d.is_null()) return Value::Null(SqlType::Int());
  return Value::Int(DatePartOf(kPart, d.ticks()));
}

Value DatePartFn(Context& ctx, const FunctionExpr& f) {
  Value d = ToDateTime(Arg(ctx, f, 0));
  if (d.is_null()) return Value::Null(f.type);
  return Value::Int(DatePartOf(f.date_part, d.ticks(), ctx.session->options.datefirst));
}

SqlType NVarChar30(const BoundArgs&) {
  return SqlType::NVarChar(30);
}

Value DateName(Context& ctx, const FunctionExpr& f) {
  Value d = ToDateTime(Arg(ctx, f, 0));
  if (d.is_null()) return Value::Null(f.type);
  return Value::NVarChar(DateNameOf(f.date_part, d.ticks()));
}

// DATEADD's result has the date argument's type when that is a date type, else datetime.
SqlType DateAddType(const BoundArgs& args) {
  return args[1]->type.IsDateTime() ? args[1]->type : SqlType::DateTime();
}

Value DateAddFn(Context& ctx, const FunctionExpr& f) {
  Value n = Arg(ctx, f, 0);
  Value d = ToDateTime(Arg(ctx, f, 1));
  if (n.is_null() || d.is_null()) return Value::Null(f.type);
  // The number is an int (8115 beyond its range).
  int64_t k = ConvertValue(n, SqlType::Int()).int_value();
  return ConvertValue(Value::DateTime(DateAdd(f.date_part, k, d.ticks())), f.type);
}

// DATEDIFF gives int (535 when the count does not fit), DATEDIFF_BIG bigint.
template <bool kBig>
Value DateDiffFn(Context& ctx, const FunctionExpr& f) {
  Value a = ToDateTime(Arg(ctx, f, 0)), b = ToDateTime(Arg(ctx, f, 1));
  if (a.is_null() || b.is_null()) return Value::Null(f.type);
  int64_t d = DateDiff(f.date_part, a.ticks(), b.ticks());
  if (kBig) return Value::BigInt(d);
  if (d > INT32_MAX || d < INT32_MIN) throw errors::DateDiffOverflow();
  return Value::Int(d);
}

SqlType BigInt(const BoundArgs&) {
  return SqlType::BigInt();
}

constexpr BuiltinFunction kFunctions[] = {
    {"GETDATE", 0, 0, builtin::DateTime, Now},
    {"CURRENT_TIMESTAMP", 0, 0, builtin::DateTime, Now},
    {"SYSDATETIME", 0, 0, builtin::DateTime, Now},
    {"GETUTCDATE", 0, 0, builtin::DateTime, Now},
    {"YEAR", 1, 1, builtin::Int, PartOf<DatePart::kYear>},
    {"MONTH", 1, 1, builtin::Int, PartOf<DatePart::kMonth>},
    {"DAY", 1, 1, builtin::Int, PartOf<DatePart::kDay>},
    {"DATEPART", 1, 1, builtin::Int, DatePartFn},
    {"DATENAME", 1, 1, NVarChar30, DateName},
    {"DATEADD", 2, 2, DateAddType, DateAddFn},
    {"DATEDIFF", 2, 2, builtin::Int, DateDiffFn<false>},
    {"DATEDIFF_BIG", 2, 2, BigInt, DateDiffFn<true>},
};

}  // namespace

std::span<const BuiltinFunction> DateFunctions() {
  return kFunctions;
}

}  // namespace engine
