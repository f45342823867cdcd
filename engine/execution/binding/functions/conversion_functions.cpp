// NULL handling and conversion tests: ISNULL, COALESCE, NULLIF, ISNUMERIC, ISDATE.
#include "engine/common/ascii.h"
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
  if (t.id == TypeId::kNull) throw errors::CoalesceOfNullsOnly();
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

// Whether `s` (no blanks around) is a number as money reads one: a sign and a currency symbol in
// either order, then digits with thousands commas and at most one decimal point, every part
// optional ("$", "+", "-", "." are numbers).
bool IsMoneyText(std::string_view s) {
  static constexpr std::string_view kCurrency[] = {"$", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xAC"};
  auto take_sign = [&s] {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  };
  take_sign();
  for (std::string_view c : kCurrency) {
    if (s.substr(0, c.size()) == c) {
      s.remove_prefix(c.size());
      take_sign();
      break;
    }
  }
  bool point = false;
  for (char c : s) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!(c >= '0' && c <= '9') && !(c == ',' && !point)) {
      return false;
    }
  }
  return true;
}

// Whether `s` is a number as float reads one with an exponent: digits with an optional decimal
// point, then 'e' or 'd', an optional sign and the exponent's digits.
bool IsExponentText(std::string_view s) {
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool point = false;
  for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == '.' && !point)); ++i) {
    if (s[i] == '.')
      point = true;
    else
      ++digits;
  }
  if (digits == 0 || i == s.size() ||
      (LowerAsciiChar(s[i]) != 'e' && LowerAsciiChar(s[i]) != 'd')) {
    return false;
  }
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// ISNUMERIC: 1 for a value of a number type and for text that converts to a number type (int,
// money, decimal or float: "$", "+", "-", ".", "1,000", "1e5" and "1d5" included), else 0. NULL
// is 0.
Value IsNumeric(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Int(0);
  if (!a.type().IsCharacter()) return Value::Int(a.type().IsNumeric() ? 1 : 0);
  std::string s = a.str();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t start = 0;
  while (start < s.size() && blank(s[start])) ++start;
  std::string_view t = std::string_view(s).substr(start);
  if (t.empty()) return Value::Int(0);
  return Value::Int(IsMoneyText(t) || IsExponentText(t) ? 1 : 0);
}

// ISDATE: 1 for a datetime value and for text that converts to datetime, else 0 (NULL too).
Value IsDate(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Int(0);
  if (a.type().IsDateTime()) return Value::Int(1);
  if (!a.type().IsCharacter()) return Value::Int(0);
  try {
    ConvertValue(a, SqlType::DateTime());
    return Value::Int(1);
  } catch (const SqlError&) {
    return Value::Int(0);
  }
}

constexpr BuiltinFunction kFunctions[] = {
    {"ISNULL", 2, 2, IsNullType, IsNull},
    {"COALESCE", 2, SIZE_MAX, CoalesceType, Coalesce, errors::CoalesceArgumentCount},
    {"NULLIF", 2, 2, FirstArgType, NullIf},
    {"ISNUMERIC", 1, 1, builtin::Int, IsNumeric},
    {"ISDATE", 1, 1, builtin::Int, IsDate},
};

}  // namespace

std::span<const BuiltinFunction> ConversionFunctions() {
  return kFunctions;
}

}  // namespace engine
