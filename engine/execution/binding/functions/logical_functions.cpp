// Logical functions: IIF and CHOOSE, shorthands of CASE. Only the chosen value is evaluated.
#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

// The values' type, as CASE types its results: the one of highest precedence among
// args[first..]. An untyped NULL alone is int.
SqlType ValuesType(const BoundArgs& args, size_t first) {
  SqlType t;
  for (size_t i = first; i < args.size(); ++i) t = Dominant(t, args[i]->type);
  return t.id == TypeId::kNull ? SqlType::Int() : t;
}

// IIF(condition, then, else): as CASE WHEN condition THEN then ELSE else END, whose results may
// not both be the NULL constant (8133).
SqlType IifType(const BoundArgs& args) {
  if (args[1]->type.id == TypeId::kNull && args[2]->type.id == TypeId::kNull) {
    throw errors::AllCaseResultsNull();
  }
  return ValuesType(args, 1);
}

Value Iif(Context& ctx, const FunctionExpr& f) {
  std::optional<bool> hit = f.args[0]->Test(ctx);
  return ConvertValue(Arg(ctx, f, hit && *hit ? 1 : 2), f.type);
}

// CHOOSE(index, v1, v2, ...): the index-th value (from 1); NULL for an index outside the list.
SqlType ChooseType(const BoundArgs& args) {
  return ValuesType(args, 1);
}

Value Choose(Context& ctx, const FunctionExpr& f) {
  Value index = Arg(ctx, f, 0);
  if (index.is_null()) return Value::Null(f.type);
  const int64_t i = ConvertValue(index, SqlType::Int()).int_value();
  if (i < 1 || i >= static_cast<int64_t>(f.args.size())) return Value::Null(f.type);
  return ConvertValue(Arg(ctx, f, static_cast<size_t>(i)), f.type);
}

constexpr BuiltinFunction kFunctions[] = {
    {"IIF", 3, 3, IifType, Iif},
    {"CHOOSE", 2, SIZE_MAX, ChooseType, Choose},
};

}  // namespace

std::span<const BuiltinFunction> LogicalFunctions() {
  return kFunctions;
}

}  // namespace engine
