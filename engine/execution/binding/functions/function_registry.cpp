// The table of built-in functions, and binding a call through it.
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/common/ascii.h"

#include <array>
#include <unordered_map>

#include "engine/common/date_part_functions.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"

namespace engine {

namespace {

using Table = std::unordered_map<std::string_view, const BuiltinFunction*>;

Table BuildTable() {
  Table table;
  for (auto family :
       {StringFunctions(), DateFunctions(), MathFunctions(), ConversionFunctions(),
        MetadataFunctions(), SystemFunctions(), AppLockFunctions(), StringBuildFunctions(),
        StringMatchFunctions(), LogicalFunctions(), PropertyFunctions(), FormatFunctions()}) {
    for (const BuiltinFunction& f : family) table.emplace(f.name, &f);
  }
  return table;
}

}  // namespace

const BuiltinFunction* FindBuiltinFunction(std::string_view name) {
  static const Table kTable = BuildTable();
  auto it = kTable.find(UpperAscii(name));
  return it == kTable.end() ? nullptr : it->second;
}

BoundExprPtr BindBuiltinFunction(const std::string& upper_name, std::vector<BoundExprPtr> args,
                                 const std::string& date_part) {
  const BuiltinFunction* row = FindBuiltinFunction(upper_name);
  if (!row) return nullptr;
  if (args.size() < row->min_args || args.size() > row->max_args) {
    if (row->arity_error) throw row->arity_error(upper_name);
    throw errors::WrongArgumentCount(upper_name, static_cast<int>(row->min_args));
  }
  DatePart part{};
  if (IsDatePartFunction(upper_name)) {
    std::optional<DatePart> parsed = ParseDatePart(date_part);
    if (!parsed) throw errors::InvalidDatePart(LowerAscii(upper_name), date_part);
    part = *parsed;
  }
  SqlType type = row->result_type(args);
  auto f = std::make_unique<FunctionExpr>(type, upper_name, row->eval);
  f->args = std::move(args);
  f->date_part = part;
  return f;
}

namespace builtin {

std::vector<Value> Args(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> values;
  values.reserve(f.args.size());
  for (const auto& a : f.args) values.push_back(a->Eval(ctx));
  return values;
}

bool AnyNull(const std::vector<Value>& values) {
  for (const Value& v : values) {
    if (v.is_null()) return true;
  }
  return false;
}

std::string Text(const Value& v) {
  if (v.type().IsCharacter()) return v.str();
  return FormatAsText(v);
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return std::string(s.substr(i));
}

int64_t IntArg(const Value& v) {
  return ConvertValue(v, SqlType::BigInt()).int_value();
}

SqlType TextResult(const BoundExpr& e, int32_t length) {
  SqlType t = e.type.IsUnicode() ? SqlType::NVarChar(length) : SqlType::VarChar(length);
  if (e.type.IsCharacter() && e.type.length == SqlType::kMax) t.length = SqlType::kMax;
  return t;
}

}  // namespace builtin
}  // namespace engine
