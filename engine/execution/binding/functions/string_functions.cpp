// String functions: LEN, UPPER, LOWER, LTRIM, RTRIM, SUBSTRING, LEFT, RIGHT, REPLACE, CHARINDEX,
// CHAR, NCHAR, ASCII, UNICODE, REPLICATE, SPACE, STR.
#include <algorithm>
#include <cmath>

#include "engine/common/ascii.h"
#include "engine/execution/binding/functions/function_registry.h"
#include "engine/execution/exec_errors.h"

namespace engine {
namespace {

using namespace builtin;

// The first argument's text type, as long as the argument (30 for a number's text).
SqlType SameText(const BoundArgs& args) {
  const SqlType& t = args[0]->type;
  return TextResult(*args[0], t.IsCharacter() || t.IsBinary() ? t.length : 30);
}

// Case-insensitive find under the collation, in characters; returns 0-based char index or -1.
int64_t FindText(const std::string& hay, const std::string& needle, int64_t from_char) {
  int64_t hn = CharLength(hay), nn = CharLength(needle);
  if (nn == 0) return -1;
  std::string key = CollationKey(needle + "x");
  for (int64_t i = std::max<int64_t>(0, from_char); i + nn <= hn; ++i) {
    if (CollationKey(CharSubstr(hay, i, nn) + "x") == key) return i;
  }
  return -1;
}

std::string ReplaceText(const std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return s;
  std::string out;
  int64_t n = CharLength(s), fn = CharLength(from);
  int64_t i = 0;
  std::string key = CollationKey(from + "x");
  while (i < n) {
    if (i + fn <= n && CollationKey(CharSubstr(s, i, fn) + "x") == key) {
      out += to;
      i += fn;
    } else {
      out += CharSubstr(s, i, 1);
      ++i;
    }
  }
  return out;
}

Value Len(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(SqlType::Int());
  return Value::Int(CharLength(TrimRight(Text(a))));
}

// ASCII and Latin-1 letters (U+00C0..U+00FE, two bytes in UTF-8: 0xC3 then 0x80..0xBE) change
// case; their upper and lower case lie 0x20 apart, except the signs U+00D7 and U+00F7.
template <bool kUpper>
Value ChangeCase(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  std::string s = Text(a);
  for (size_t i = 0; i < s.size(); ++i) {
    char& c = s[i];
    c = kUpper ? UpperAsciiChar(c) : LowerAsciiChar(c);
    if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < s.size()) {
      auto b = static_cast<unsigned char>(s[i + 1]);
      if (kUpper && b >= 0xA0 && b <= 0xBE && b != 0xB7) s[i + 1] = static_cast<char>(b - 0x20);
      if (!kUpper && b >= 0x80 && b <= 0x9E && b != 0x97) s[i + 1] = static_cast<char>(b + 0x20);
      ++i;
    }
  }
  return Value::String(std::move(s), f.type);
}

template <bool kLeft>
Value Trim(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  return Value::String(kLeft ? TrimLeft(Text(a)) : TrimRight(Text(a)), f.type);
}

// SUBSTRING of binary or varbinary is varbinary, counted in bytes; of text, text in characters.
SqlType SubstringType(const BoundArgs& args) {
  const SqlType& t = args[0]->type;
  if (t.IsBinary()) return {TypeId::kVarBinary, t.length, 0, 0};
  return SameText(args);
}

Value Substring(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> v = Args(ctx, f);
  if (AnyNull(v)) return Value::Null(f.type);
  int64_t start = IntArg(v[1]);
  int64_t len = IntArg(v[2]);
  if (len < 0) throw errors::InvalidSubstringLength();
  int64_t end = start + len;  // exclusive, 1-based
  int64_t from = std::max<int64_t>(start, 1);
  if (f.type.IsBinary()) {
    const std::string& bytes = v[0].str();
    const auto size = static_cast<int64_t>(bytes.size());
    end = std::min(end, size + 1);
    if (end <= from) return Value::Binary("", f.type);
    return Value::Binary(
        bytes.substr(static_cast<size_t>(from - 1), static_cast<size_t>(end - from)), f.type);
  }
  if (end <= from) return Value::String("", f.type);
  return Value::String(CharSubstr(Text(v[0]), from - 1, end - from), f.type);
}

template <bool kLeft>
Value LeftOrRight(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> v = Args(ctx, f);
  if (AnyNull(v)) return Value::Null(f.type);
  int64_t len = IntArg(v[1]);
  if (len < 0) throw errors::InvalidLengthParameter(kLeft ? "LEFT" : "RIGHT");
  std::string s = Text(v[0]);
  int64_t total = CharLength(s);
  if (len >= total) return Value::String(s, f.type);
  return Value::String(kLeft ? CharSubstr(s, 0, len) : CharSubstr(s, total - len, len), f.type);
}

SqlType ReplaceType(const BoundArgs& args) {
  bool uni = args[0]->type.IsUnicode() || args[1]->type.IsUnicode() || args[2]->type.IsUnicode();
  SqlType t = uni ? SqlType::NVarChar(4000) : SqlType::VarChar(8000);
  if (args[0]->type.IsCharacter() && args[0]->type.length == SqlType::kMax)
    t.length = SqlType::kMax;
  return t;
}

Value Replace(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> v = Args(ctx, f);
  if (AnyNull(v)) return Value::Null(f.type);
  return Value::String(ReplaceText(Text(v[0]), Text(v[1]), Text(v[2])), f.type);
}

Value CharIndex(Context& ctx, const FunctionExpr& f) {
  Value needle = Arg(ctx, f, 0), hay = Arg(ctx, f, 1);
  if (needle.is_null() || hay.is_null()) return Value::Null(SqlType::Int());
  int64_t from = 0;
  if (f.args.size() > 2) {
    Value s = Arg(ctx, f, 2);
    if (s.is_null()) return Value::Null(SqlType::Int());
    from = std::max<int64_t>(IntArg(s), 1) - 1;
  }
  return Value::Int(FindText(Text(hay), Text(needle), from) + 1);
}

SqlType Char1(const BoundArgs&) {
  return SqlType{TypeId::kChar, 1, 0, 0};
}
SqlType NChar1(const BoundArgs&) {
  return SqlType{TypeId::kNChar, 1, 0, 0};
}

// CHAR: a code-page byte (0..255); NCHAR: a code point (0..65535); NULL outside the range.
template <bool kNational>
Value CharOf(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  int64_t code = IntArg(a);
  if (code < 0 || code > (kNational ? 65535 : 255)) return Value::Null(f.type);
  return Value::String(
      kNational ? CodePointChar(static_cast<char32_t>(code)) : CodePageChar(static_cast<int>(code)),
      f.type);
}

// ASCII: the code-page byte of the first character; UNICODE: its code point.
template <bool kUnicode>
Value CodeOf(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  std::string s = Text(a);
  if (s.empty()) return Value::Null(f.type);
  return Value::Int(kUnicode ? static_cast<int64_t>(FirstCodePoint(s)) : CodePageByte(s));
}

// REPLICATE(text, count) and SPACE(count): at most 8000 bytes; NULL for a negative count.
std::string Repeat(const std::string& base, int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count && text.size() < 8000; ++i) text += base;
  return text;
}

SqlType ReplicateType(const BoundArgs& args) {
  return TextResult(*args[0], 8000);
}

Value Replicate(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> v = Args(ctx, f);
  if (AnyNull(v)) return Value::Null(f.type);
  int64_t count = IntArg(v[1]);
  if (count < 0) return Value::Null(f.type);
  return Value::String(Repeat(Text(v[0]), count), f.type);
}

SqlType VarChar8000(const BoundArgs&) {
  return SqlType::VarChar(8000);
}

Value Space(Context& ctx, const FunctionExpr& f) {
  Value c = Arg(ctx, f, 0);
  if (c.is_null()) return Value::Null(f.type);
  int64_t count = IntArg(c);
  if (count < 0) return Value::Null(f.type);
  return Value::String(Repeat(" ", count), f.type);
}

SqlType VarChar10(const BoundArgs&) {
  return SqlType::VarChar(10);
}

// STR(number [, length [, decimals]]): right-aligned in `length` characters (10), `decimals`
// rounded half away from zero; fewer decimals when the field is too narrow, '*'s when the whole
// part does not fit. More than 16 decimals count as 16. The length and decimals must be positive
// (decimals may be 0) and the length at most varchar's 8000: any other value, or a NULL one,
// gives NULL.
Value Str(Context& ctx, const FunctionExpr& f) {
  constexpr int64_t kMaxLength = 8000, kMaxDecimals = 16;
  Value x = Arg(ctx, f, 0);
  if (x.is_null()) return Value::Null(f.type);
  int64_t len = 10, dec = 0;
  if (f.args.size() > 1) {
    Value v = Arg(ctx, f, 1);
    if (v.is_null()) return Value::Null(f.type);
    len = IntArg(v);
  }
  if (f.args.size() > 2) {
    Value v = Arg(ctx, f, 2);
    if (v.is_null()) return Value::Null(f.type);
    dec = IntArg(v);
  }
  if (len < 1 || len > kMaxLength || dec < 0) return Value::Null(f.type);
  dec = std::min(dec, kMaxDecimals);
  double d = ConvertValue(x, SqlType::Float()).float_value();
  auto format = [d](int64_t places) {
    double scale = std::pow(10.0, static_cast<double>(places));
    double r = std::round(d * scale) / scale;  // printf alone rounds half to even
    if (!std::isfinite(r)) r = d;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(places), r);
    return std::string(buf);
  };
  std::string s = format(dec);
  if (static_cast<int64_t>(s.size()) > len && dec > 0) {
    s = format(std::max<int64_t>(0, dec - (static_cast<int64_t>(s.size()) - len)));
  }
  if (static_cast<int64_t>(s.size()) > len) s = std::string(static_cast<size_t>(len), '*');
  if (static_cast<int64_t>(s.size()) < len) {
    s = std::string(static_cast<size_t>(len) - s.size(), ' ') + s;
  }
  return Value::String(s, SqlType::VarChar(static_cast<int32_t>(std::max<int64_t>(len, 1))));
}

constexpr BuiltinFunction kFunctions[] = {
    {"LEN", 1, 1, builtin::Int, Len},
    {"UPPER", 1, 1, SameText, ChangeCase<true>},
    {"LOWER", 1, 1, SameText, ChangeCase<false>},
    {"LTRIM", 1, 1, SameText, Trim<true>},
    {"RTRIM", 1, 1, SameText, Trim<false>},
    {"SUBSTRING", 3, 3, SubstringType, Substring},
    {"LEFT", 2, 2, SameText, LeftOrRight<true>},
    {"RIGHT", 2, 2, SameText, LeftOrRight<false>},
    {"REPLACE", 3, 3, ReplaceType, Replace},
    {"CHARINDEX", 2, 3, builtin::Int, CharIndex},
    {"CHAR", 1, 1, Char1, CharOf<false>},
    {"NCHAR", 1, 1, NChar1, CharOf<true>},
    {"ASCII", 1, 1, builtin::Int, CodeOf<false>},
    {"UNICODE", 1, 1, builtin::Int, CodeOf<true>},
    {"REPLICATE", 2, 2, ReplicateType, Replicate},
    {"SPACE", 1, 1, VarChar8000, Space},
    {"STR", 1, 3, VarChar10, Str},
};

}  // namespace

std::span<const BuiltinFunction> StringFunctions() {
  return kFunctions;
}

}  // namespace engine
