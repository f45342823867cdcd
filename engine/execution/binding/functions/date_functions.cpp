// Date and time functions: GETDATE and its synonyms, YEAR, MONTH, DAY, DATEPART, DATENAME,
// DATEADD, DATEDIFF, DATEDIFF_BIG, EOMONTH, DATEFROMPARTS, DATETIMEFROMPARTS,
// SMALLDATETIMEFROMPARTS. The calendar arithmetic is engine/types' (operations.h).
//
// The engine's date types are datetime and smalldatetime: a date (EOMONTH's and DATEFROMPARTS'
// result) is a datetime at midnight.
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

using namespace builtin;

// A date argument as datetime (text and numbers convert as CAST does).
Value ToDateTime(const Value& v) {
  if (v.is_null() || v.type().IsDateTime()) return v;
  return ConvertValue(v, SqlType::DateTime());
}

// The same moment for every row and reference of one statement run.
Value Now(Context& ctx, const FunctionExpr&) {
  return Value::DateTime(ctx.StatementNow());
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

// EOMONTH(date [, months]): the last day of the date's month, `months` months on.
Value EoMonth(Context& ctx, const FunctionExpr& f) {
  Value d = ToDateTime(Arg(ctx, f, 0));
  if (d.is_null()) return Value::Null(f.type);
  int64_t ticks = d.ticks();
  if (f.args.size() > 1) {
    Value n = Arg(ctx, f, 1);
    if (n.is_null()) return Value::Null(f.type);
    ticks = DateAdd(DatePart::kMonth, ConvertValue(n, SqlType::Int()).int_value(), ticks);
  }
  DateTimeParts p = SplitDateTime(ticks);
  // The first of the month, a month on, a day back.
  int64_t first = DateTimeTicks(p.year, p.month, 1);
  return Value::DateTime(DateAdd(DatePart::kDay, -1, DateAdd(DatePart::kMonth, 1, first)));
}

// The moment of the parts, when they name one that exists within datetime's range; 289 (naming
// `type`) otherwise. A NULL part gives NULL.
Value FromParts(Context& ctx, const FunctionExpr& f, std::string_view type) {
  std::vector<Value> v = Args(ctx, f);
  if (AnyNull(v)) return Value::Null(f.type);
  int part[7] = {0, 1, 1, 0, 0, 0, 0};
  for (size_t i = 0; i < v.size(); ++i) {
    int64_t x = IntArg(v[i]);
    if (x < INT32_MIN || x > INT32_MAX) throw errors::CannotConstructDate(type);
    part[i] = static_cast<int>(x);
  }
  const bool valid = part[0] >= 1753 && part[0] <= 9999 && part[1] >= 1 && part[1] <= 12 &&
                     part[2] >= 1 && part[2] <= 31 && part[3] >= 0 && part[3] <= 23 &&
                     part[4] >= 0 && part[4] <= 59 && part[5] >= 0 && part[5] <= 59 &&
                     part[6] >= 0 && part[6] <= 999;
  if (!valid) throw errors::CannotConstructDate(type);
  const int64_t ticks =
      DateTimeTicks(part[0], part[1], part[2], part[3], part[4], part[5], part[6]);
  if (SplitDateTime(ticks).day != part[2]) throw errors::CannotConstructDate(type);  // 31 April
  return ConvertValue(Value::DateTime(ticks), f.type);
}

Value DateFromParts(Context& ctx, const FunctionExpr& f) {
  return FromParts(ctx, f, "date");
}
Value DateTimeFromParts(Context& ctx, const FunctionExpr& f) {
  return FromParts(ctx, f, "datetime");
}
Value SmallDateTimeFromParts(Context& ctx, const FunctionExpr& f) {
  return FromParts(ctx, f, "smalldatetime");
}

SqlType SmallDateTime(const BoundArgs&) {
  return SqlType::Of(TypeId::kSmallDateTime);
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
    {"EOMONTH", 1, 2, builtin::DateTime, EoMonth},
    {"DATEFROMPARTS", 3, 3, builtin::DateTime, DateFromParts},
    {"DATETIMEFROMPARTS", 7, 7, builtin::DateTime, DateTimeFromParts},
    {"SMALLDATETIMEFROMPARTS", 5, 5, SmallDateTime, SmallDateTimeFromParts},
};

}  // namespace

std::span<const BuiltinFunction> DateFunctions() {
  return kFunctions;
}

}  // namespace engine
