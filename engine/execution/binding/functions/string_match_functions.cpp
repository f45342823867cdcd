// Functions that match strings: PATINDEX (a LIKE pattern's position), SOUNDEX and DIFFERENCE
// (how alike two words sound).
#include "engine/common/ascii.h"
#include "engine/execution/binding/functions/function_registry.h"

namespace engine {
namespace {

using namespace builtin;

// PATINDEX's result is bigint for MAX text, int otherwise.
SqlType PatIndexType(const BoundArgs& args) {
  const SqlType& t = args[1]->type;
  return t.IsCharacter() && t.length == SqlType::kMax ? SqlType::BigInt() : SqlType::Int();
}

// PATINDEX(pattern, text): the position (from 1) where the first match of the pattern starts,
// 0 when none. A pattern starts anywhere when it begins with '%', at the first character
// otherwise; it must reach the end of the text unless it ends with '%'.
Value PatIndex(Context& ctx, const FunctionExpr& f) {
  Value pattern = Arg(ctx, f, 0), text = Arg(ctx, f, 1);
  if (pattern.is_null() || text.is_null()) return Value::Null(f.type);
  std::string p = Text(pattern);
  const std::string s = Text(text);
  const bool anywhere = !p.empty() && p[0] == '%';
  if (anywhere) p.erase(0, 1);
  const int64_t n = CharLength(s);
  for (int64_t i = 0; i <= (anywhere ? n : 0); ++i) {
    if (LikeMatch(CharSubstr(s, i, n - i), p)) return Value::Integer(f.type.id, i + 1);
  }
  return Value::Integer(f.type.id, 0);
}

// The digit of a consonant in a sound code; 0 for letters that are not coded (vowels, H, W, Y).
char SoundDigit(char upper) {
  switch (upper) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
      return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
      return '2';
    case 'D':
    case 'T':
      return '3';
    case 'L':
      return '4';
    case 'M':
    case 'N':
      return '5';
    case 'R':
      return '6';
    default:
      return 0;
  }
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The four-character sound code of a word: its first letter in upper case, then the digits of
// the consonants that follow, a run of one digit coded once (H and W do not break a run, vowels
// do), padded with zeros. The code stops at the first character that is not a letter.
std::string SoundCode(std::string_view word) {
  size_t i = 0;
  while (i < word.size() && word[i] == ' ') ++i;
  if (i == word.size() || !IsAsciiLetter(word[i])) return "";
  std::string code(1, UpperAsciiChar(word[i]));
  char last = SoundDigit(code[0]);
  for (++i; i < word.size() && code.size() < 4 && IsAsciiLetter(word[i]); ++i) {
    const char c = UpperAsciiChar(word[i]);
    const char d = SoundDigit(c);
    if (d != 0 && d != last) code += d;
    if (c != 'H' && c != 'W') last = d;
  }
  code.resize(4, '0');
  return code;
}

SqlType VarChar4(const BoundArgs&) {
  return SqlType::VarChar(4);
}

Value Soundex(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0);
  if (a.is_null()) return Value::Null(f.type);
  return Value::String(SoundCode(Text(a)), f.type);
}

// DIFFERENCE(a, b): how many of the four characters of the two sound codes agree, 0 to 4.
Value Difference(Context& ctx, const FunctionExpr& f) {
  Value a = Arg(ctx, f, 0), b = Arg(ctx, f, 1);
  if (a.is_null() || b.is_null()) return Value::Null(f.type);
  const std::string x = SoundCode(Text(a)), y = SoundCode(Text(b));
  int same = 0;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) same += x[i] == y[i] ? 1 : 0;
  return Value::Int(same);
}

constexpr BuiltinFunction kFunctions[] = {
    {"PATINDEX", 2, 2, PatIndexType, PatIndex},
    {"SOUNDEX", 1, 1, VarChar4, Soundex},
    {"DIFFERENCE", 2, 2, builtin::Int, Difference},
};

}  // namespace

std::span<const BuiltinFunction> StringMatchFunctions() {
  return kFunctions;
}

}  // namespace engine
