// The table-valued built-ins, called in FROM: STRING_SPLIT. Each is a row (name, argument counts,
// its columns from the bound arguments, its rows from their values) feeding the same generated
// source as the catalogue views. Arguments are constants and variables, and on the right of an
// APPLY also the columns of the sources before it (the rows are made again for each of theirs).
#include <memory>

#include "engine/common/ascii.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

using Rows = std::vector<std::vector<Value>>;

struct TableFunction {
  std::string_view name;  // upper case
  size_t min_args, max_args;
  // The result's columns; may throw where the arguments do not fit.
  void (*columns)(const BoundArgs& args, SystemView* out);
  Rows (*rows)(Context& ctx, const BoundArgs& args, const std::vector<SqlType>& types);
};

// STRING_SPLIT(text, separator [, enable_ordinal]): a row per piece of the text between
// separators (empty pieces included; none for a NULL text), in the column `value`, and with
// enable_ordinal 1 the piece's position (from 1) in `ordinal`. The separator is one character.
bool WithOrdinal(const BoundArgs& args) {
  if (args.size() < 3) return false;
  const BoundExpr& e = *args[2];
  if (e.kind != BoundKind::kConstant)
    throw errors::NotSupported("a STRING_SPLIT ordinal flag that is not a constant");
  const Value& v = static_cast<const ConstantExpr&>(e).value;
  return !v.is_null() && ConvertValue(v, SqlType::Int()).int_value() == 1;
}

void StringSplitColumns(const BoundArgs& args, SystemView* out) {
  const SqlType& t = args[0]->type;
  out->column_names.push_back("value");
  out->column_types.push_back(TextResult(*args[0], t.IsCharacter() ? t.length
                                                   : t.IsUnicode() ? 4000
                                                                   : 8000));
  if (WithOrdinal(args)) {
    out->column_names.push_back("ordinal");
    out->column_types.push_back(SqlType::BigInt());
  }
}

Rows StringSplitRows(Context& ctx, const BoundArgs& args, const std::vector<SqlType>& types) {
  Value text = args[0]->Eval(ctx), sep = args[1]->Eval(ctx);
  const std::string separator = sep.is_null() ? "" : Text(sep);
  if (CharLength(separator) != 1) {
    throw errors::ParameterTypeExpected("separator", "nchar(1)/nvarchar(1)");
  }
  Rows rows;
  if (text.is_null()) return rows;
  const std::string s = Text(text);
  const bool ordinal = types.size() > 1;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(separator, start);
    std::vector<Value> row{Value::String(s.substr(start, end - start), types[0])};
    if (ordinal) row.push_back(Value::BigInt(static_cast<int64_t>(rows.size()) + 1));
    rows.push_back(std::move(row));
    if (end == std::string::npos) break;
    start = end + separator.size();
  }
  return rows;
}

constexpr TableFunction kFunctions[] = {
    {"STRING_SPLIT", 2, 3, StringSplitColumns, StringSplitRows},
};

}  // namespace

bool BindTableFunction(Binder& binder, const ast::NamedTableRef& ref, Scope* scope,
                       SystemView* out) {
  const TableFunction* fn = nullptr;
  if (ref.name.schema.empty()) {
    for (const TableFunction& f : kFunctions) {
      if (CompareText(f.name, ref.name.name) == 0) fn = &f;
    }
  }
  if (!fn) throw errors::InvalidObjectName(ref.name.name);
  if (ref.args.size() < fn->min_args || ref.args.size() > fn->max_args) {
    throw errors::WrongArgumentCount(fn->name, static_cast<int>(fn->min_args));
  }
  auto args = std::make_shared<BoundArgs>();
  for (const auto& a : ref.args) args->push_back(binder.BindExpr(*a, scope));
  fn->columns(*args, out);
  out->generator = [fn, args, types = out->column_types](Context& ctx) {
    return fn->rows(ctx, *args, types);
  };
  return true;
}

}  // namespace engine
