// NULL handling and conversion tests: ISNULL, COALESCE, NULLIF, ISNUMERIC.
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

// ISNULL's result has the first argument's type (the second's when the first is a bare NULL).
SqlType IsNullType(const BoundArgs& args) {
  SqlType t = args[0]->type.id == TypeId::kNull ? args[1]->type : args[0]->type;
  return t.id == TypeId::kNull ? SqlType::Int() : t;
}

Value IsNull(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (!a.is_null()) return ConvertValue(a, f.type);
  return ConvertValue(Arg(ctx, f, 1), f.type);
}

// COALESCE's result has the type of highest precedence among the arguments; a text result is as
// long as the longest text argument.
SqlType CoalesceType(const BoundArgs& args) {
  SqlType t;
  for (const auto& a : args) {
    if (a->type.id == TypeId::kNull) continue;
    if (t.id == TypeId::kNull || a->type.Precedence() > t.Precedence()) t = a->type;
  }
  if (t.id == TypeId::kNull) return SqlType::Int();
  if (t.IsCharacter()) {
    for (const auto& a : args) {
      if (!a->type.IsCharacter() || t.length == SqlType::kMax) continue;
      if (a->type.length == SqlType::kMax || a->type.length > t.length) t.length = a->type.length;
    }
  }
  return t;
}

Value Coalesce(Context& ctx, const FunctionExpr& f) {
  for (const auto& a : f.args) {
    Value v = a->Eval(ctx);
    if (!v.is_null()) return ConvertValue(v, f.type);
  }
  return Value::Null(f.type);
}

SqlType FirstArgType(const BoundArgs& args) {
  return args[0]->type;
}

Value NullIf(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  std::optional<int> c = Compare(a, Arg(ctx, f, 1));
  if (c && *c == 0) return Value::Null(f.type);
  return a;
}

// 1 when the argument is a number or text that converts to float; 0 otherwise (NULL included).
Value IsNumeric(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Int(0);
  if (!a.type().IsCharacter()) return Value::Int(a.type().IsNumeric() ? 1 : 0);
  try {
    ConvertValue(a, SqlType::Float());
    return Value::Int(TrimRight(TrimLeft(a.str())).empty() ? 0 : 1);
  } catch (const SqlError&) {
    return Value::Int(0);
  }
}

constexpr BuiltinFunction kFunctions[] = {
    {"ISNULL", 2, 2, IsNullType, IsNull},
    {"COALESCE", 2, SIZE_MAX, CoalesceType, Coalesce, errors::CoalesceArgumentCount},
    {"NULLIF", 2, 2, FirstArgType, NullIf},
    {"ISNUMERIC", 1, 1, builtin::Int, IsNumeric},
};

}  // namespace

std::span<const BuiltinFunction> ConversionFunctions() {
  return kFunctions;
}

}  // namespace engine
