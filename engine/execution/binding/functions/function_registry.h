// The built-in scalar functions as a table: one row per function (name, argument counts, result
// typing, evaluation), kept by family in the files beside this one and looked up by name without
// letter case.
//
// Thread safety: the table is built once, on first use, and only read afterwards.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/error.h"
#include "engine/execution/binding/bound_expr.h"

namespace engine {

using BoundArgs = std::vector<BoundExprPtr>;

// One built-in. The date part of the date-part functions (engine/common/date_part_functions.h) is
// not among the arguments counted or typed: it is parsed once at bind time into
// FunctionExpr::date_part.
struct BuiltinFunction {
  std::string_view name;  // upper case
  size_t min_args;
  size_t max_args;
  // The result type, from the bound arguments. May throw where the arguments cannot be typed.
  SqlType (*result_type)(const BoundArgs& args);
  // Evaluates a call; f.args are the bound arguments, f.type the result type.
  Value (*eval)(Context& ctx, const FunctionExpr& f);
  // The error for a call with too few or too many arguments; null for 174 (WrongArgumentCount).
  SqlError (*arity_error)(std::string_view name) = nullptr;
};

// The row of a built-in by name, any letter case; null when there is none.
const BuiltinFunction* FindBuiltinFunction(std::string_view name);

// The families, one file each (functions/<family>_functions.cpp).
std::span<const BuiltinFunction> StringFunctions();
std::span<const BuiltinFunction> DateFunctions();
std::span<const BuiltinFunction> MathFunctions();
std::span<const BuiltinFunction> ConversionFunctions();
std::span<const BuiltinFunction> MetadataFunctions();
std::span<const BuiltinFunction> SystemFunctions();
std::span<const BuiltinFunction> AppLockFunctions();
std::span<const BuiltinFunction> StringBuildFunctions();
std::span<const BuiltinFunction> StringMatchFunctions();
std::span<const BuiltinFunction> LogicalFunctions();
std::span<const BuiltinFunction> PropertyFunctions();
std::span<const BuiltinFunction> FormatFunctions();

// ---- Helpers the families share ----

namespace builtin {

// Argument i of the call, evaluated.
inline Value Arg(Context& ctx, const FunctionExpr& f, size_t i) {
  return f.args[i]->Eval(ctx);
}
// All the call's arguments, evaluated in order.
std::vector<Value> Args(Context& ctx, const FunctionExpr& f);
// Whether any of `values` is NULL.
bool AnyNull(const std::vector<Value>& values);
// A value's text: character values as they are, others in their default text form.
// REQUIRES: !v.is_null().
std::string Text(const Value& v);
// `s` without trailing / leading blanks (U+0020 only).
std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);
// A numeric argument as a whole number (bigint). REQUIRES: !v.is_null().
int64_t IntArg(const Value& v);
// varchar or nvarchar as `e` is Unicode or not, of `length`; MAX when `e` is MAX text.
SqlType TextResult(const BoundExpr& e, int32_t length);

// Result types that do not depend on the arguments.
inline SqlType Int(const BoundArgs&) {
  return SqlType::Int();
}
inline SqlType SmallInt(const BoundArgs&) {
  return SqlType::Of(TypeId::kSmallInt);
}
inline SqlType Sysname(const BoundArgs&) {
  return SqlType::NVarChar(128);
}
inline SqlType DateTime(const BoundArgs&) {
  return SqlType::DateTime();
}
inline SqlType Decimal38(const BoundArgs&) {
  return SqlType::Decimal(38, 0);
}

}  // namespace builtin
}  // namespace engine
