// Functions that build a string from others: CONCAT, CONCAT_WS, STUFF, QUOTENAME, TRIM.
#include <algorithm>

#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

// CONCAT's and CONCAT_WS's result: nvarchar when any argument is Unicode, else varchar; MAX when
// any argument is MAX text, else as long as the arguments together (a non-text argument counts
// as 30 characters), at most 4000 / 8000.
SqlType ConcatType(const BoundArgs& args) {
  bool unicode = false, max = false;
  int64_t length = 0;
  for (const auto& a : args) {
    const SqlType& t = a->type;
    unicode = unicode || t.IsUnicode();
    if ((t.IsCharacter() || t.IsBinary()) && t.length == SqlType::kMax) max = true;
    length += t.IsCharacter() ? t.length : t.id == TypeId::kNull ? 1 : 30;
  }
  const int64_t cap = unicode ? 4000 : 8000;
  auto n = static_cast<int32_t>(std::clamp<int64_t>(length, 1, cap));
  if (max) n = SqlType::kMax;
  return unicode ? SqlType::NVarChar(n) : SqlType::VarChar(n);
}

// CONCAT: NULL arguments count as empty strings; the result is never NULL.
Value Concat(Context& ctx, const FunctionExpr& f) {
  std::string out;
  for (const auto& a : f.args) {
    Value v = a->Eval(ctx);
    if (!v.is_null()) out += Text(v);
  }
  return Value::String(std::move(out), f.type);
}

SqlError ConcatArity(std::string_view) {
  return errors::FunctionArgumentRange("concat", 2, 254);
}

// CONCAT_WS(separator, a, b, ...): the non-NULL arguments joined by the separator (a NULL
// separator joins them with nothing); all NULL gives ''.
Value ConcatWs(Context& ctx, const FunctionExpr& f) {
  Value sep = Arg(ctx, f, 0);
  const std::string separator = sep.is_null() ? "" : Text(sep);
  std::string out;
  bool first = true;
  for (size_t i = 1; i < f.args.size(); ++i) {
    Value v = Arg(ctx, f, i);
    if (v.is_null()) continue;
    if (!first) out += separator;
    out += Text(v);
    first = false;
  }
  return Value::String(std::move(out), f.type);
}

SqlError ConcatWsArity(std::string_view) {
  return errors::FunctionArgumentRange("concat_ws", 3, 254);
}

SqlType StuffType(const BoundArgs& args) {
  SqlType t = TextResult(*args[0], args[0]->type.IsUnicode() ? 4000 : 8000);
  if (args[3]->type.IsUnicode() && !t.IsUnicode()) t = SqlType::NVarChar(t.length);
  if (t.IsUnicode() && t.length != SqlType::kMax) t.length = 4000;
  return t;
}

// STUFF(text, start, length, replacement): `length` characters from `start` (from 1) replaced.
// NULL for a start before 1 or past the end and for a negative length; a length past the end
// deletes to the end; a NULL replacement inserts nothing.
Value Stuff(Context& ctx, const FunctionExpr& f) {
  Value s = Arg(ctx, f, 0), start = Arg(ctx, f, 1), len = Arg(ctx, f, 2);
  if (s.is_null() || start.is_null() || len.is_null()) return Value::Null(f.type);
  const std::string text = Text(s);
  const int64_t total = CharLength(text);
  const int64_t from = IntArg(start), count = IntArg(len);
  if (from < 1 || from > total || count < 0) return Value::Null(f.type);
  Value r = Arg(ctx, f, 3);
  std::string out = CharSubstr(text, 0, from - 1);
  if (!r.is_null()) out += Text(r);
  const int64_t rest = from - 1 + count;
  if (rest < total) out += CharSubstr(text, rest, total - rest);
  return Value::String(std::move(out), f.type);
}

SqlType NVarChar258(const BoundArgs&) {
  return SqlType::NVarChar(258);
}

// QUOTENAME(name [, quote]): the name delimited by [] (the default), '', "", (), <>, {} or ``,
// its closing delimiter doubled inside. NULL for a name over 128 characters or another quote.
Value QuoteName(Context& ctx, const FunctionExpr& f) {
  constexpr int64_t kMaxName = 128;
  Value name = Arg(ctx, f, 0);
  if (name.is_null()) return Value::Null(f.type);
  char open = '[';
  if (f.args.size() > 1) {
    Value q = Arg(ctx, f, 1);
    if (q.is_null()) return Value::Null(f.type);
    std::string qs = Text(q);
    if (qs.empty()) return Value::Null(f.type);
    open = qs[0];
  }
  char close;
  switch (open) {
    case '[':
    case ']':
      open = '[', close = ']';
      break;
    case '(':
    case ')':
      open = '(', close = ')';
      break;
    case '<':
    case '>':
      open = '<', close = '>';
      break;
    case '{':
    case '}':
      open = '{', close = '}';
      break;
    case '\'':
    case '"':
    case '`':
      close = open;
      break;
    default:
      return Value::Null(f.type);
  }
  const std::string text = Text(name);
  if (CharLength(text) > kMaxName) return Value::Null(f.type);
  std::string out(1, open);
  for (char c : text) {
    out += c;
    if (c == close) out += c;
  }
  out += close;
  return Value::String(std::move(out), f.type);
}

// TRIM(text) removes blanks from both ends; TRIM(characters FROM text) any of `characters`.
// The parser puts the characters first.
SqlType TrimType(const BoundArgs& args) {
  const BoundExpr& text = *args.back();
  return TextResult(text, text.type.IsCharacter() ? text.type.length : 30);
}

Value Trim(Context& ctx, const FunctionExpr& f) {
  Value s = Arg(ctx, f, f.args.size() - 1);
  if (s.is_null()) return Value::Null(f.type);
  const std::string text = Text(s);
  if (f.args.size() == 1) return Value::String(TrimLeft(TrimRight(text)), f.type);
  Value chars = Arg(ctx, f, 0);
  if (chars.is_null()) return Value::Null(f.type);
  // Compared character by character (a character may be several bytes).
  const std::string set = Text(chars);
  std::vector<std::string> members;
  for (int64_t i = 0, n = CharLength(set); i < n; ++i) members.push_back(CharSubstr(set, i, 1));
  auto in_set = [&](const std::string& c) {
    return std::find(members.begin(), members.end(), c) != members.end();
  };
  int64_t begin = 0, end = CharLength(text);
  while (begin < end && in_set(CharSubstr(text, begin, 1))) ++begin;
  while (end > begin && in_set(CharSubstr(text, end - 1, 1))) --end;
  return Value::String(CharSubstr(text, begin, end - begin), f.type);
}

constexpr size_t kMaxArgs = 254;

constexpr BuiltinFunction kFunctions[] = {
    {"CONCAT", 2, kMaxArgs, ConcatType, Concat, ConcatArity},
    {"CONCAT_WS", 3, kMaxArgs, ConcatType, ConcatWs, ConcatWsArity},
    {"STUFF", 4, 4, StuffType, Stuff},
    {"QUOTENAME", 1, 2, NVarChar258, QuoteName},
    {"TRIM", 1, 2, TrimType, Trim},
};

}  // namespace

std::span<const BuiltinFunction> StringBuildFunctions() {
  return kFunctions;
}

}  // namespace engine
