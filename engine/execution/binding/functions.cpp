// Built-in scalar functions: typing at bind time and evaluation.
#include <cmath>
#include <random>

#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"

namespace engine {

namespace {

using Impl = FunctionExpr::Impl;

// Each call evaluates the argument again, so an implementation that needs the value more than once
// should keep it in a local.
Value Arg(Context& ctx, const FunctionExpr& f, size_t i) {
  return f.args[i]->Eval(ctx);
}

// Character values are used as stored, and other types go through their display form, which lets
// the text functions accept numbers and dates. Callers test for NULL first.
std::string Text(const Value& v) {
  if (v.type().IsCharacter()) return v.str();
  return FormatAsText(v);
}

bool IsUnicodeArg(const BoundExpr& e) {
  return e.type.IsUnicode();
}

// The result is Unicode when the argument is, and an argument of max length makes the result max
// whatever length was asked for.
SqlType TextResult(const BoundExpr& e, int32_t length) {
  SqlType t = IsUnicodeArg(e) ? SqlType::NVarChar(length) : SqlType::VarChar(length);
  if (e.type.IsCharacter() && e.type.length == SqlType::kMax) t.length = SqlType::kMax;
  return t;
}

// For arguments that are neither text nor binary, the text form is given room for 30 characters.
int32_t ArgLength(const BoundExpr& e) {
  if (e.type.IsCharacter() || e.type.IsBinary()) return e.type.length;
  return 30;
}

// Runs while binding, before the arguments are moved into the expression, so a wrong count is
// reported even if no row is ever evaluated.
void Need(const std::string& name, const std::vector<BoundExprPtr>& args, size_t min, size_t max) {
  if (args.size() < min || args.size() > max) {
    throw errors::WrongArgumentCount(name, static_cast<int>(min));
  }
}

// Splits 'a.b.c' / '[a].[b]' into unquoted parts.
std::vector<std::string> SplitMultipart(const std::string& s) {
  // There is at least one part from the start, so callers can use back() on the result even for an
  // empty text.
  std::vector<std::string> parts(1);
  bool in_bracket = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (in_bracket) {
      if (c == ']') {
        // Inside brackets a doubled closing bracket stands for one: [a]]b] gives a]b, and a dot
        // there does not split the name.
        if (i + 1 < s.size() && s[i + 1] == ']') {
          parts.back().push_back(']');
          ++i;
        } else {
          in_bracket = false;
        }
      } else {
        parts.back().push_back(c);
      }
    } else if (c == '[') {
      in_bracket = true;
    } else if (c == '.') {
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  // Blanks are trimmed after the brackets are gone, so those at the ends of a quoted part are lost
  // as well.
  for (auto& p : parts) {
    while (!p.empty() && p.back() == ' ') p.pop_back();
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
  }
  return parts;
}

// Maps an abbreviation in any letter case to the full name that the date functions compare with:
// yy becomes YEAR. Other text comes back in upper case, and KnownPart then decides whether it is
// valid.
std::string CanonicalPart(const std::string& p) {
  std::string u = Upper(p);
  static const std::pair<const char*, const char*> kAliases[] = {
      {"YY", "YEAR"},    {"YYYY", "YEAR"}, {"QQ", "QUARTER"},   {"Q", "QUARTER"},
      {"MM", "MONTH"},   {"M", "MONTH"},   {"DY", "DAYOFYEAR"}, {"Y", "DAYOFYEAR"},
      {"DD", "DAY"},     {"D", "DAY"},     {"WK", "WEEK"},      {"WW", "WEEK"},
      {"DW", "WEEKDAY"}, {"W", "WEEKDAY"}, {"HH", "HOUR"},      {"MI", "MINUTE"},
      {"N", "MINUTE"},   {"SS", "SECOND"}, {"S", "SECOND"},     {"MS", "MILLISECOND"},
  };
  for (const auto& [a, full] : kAliases) {
    if (u == a) return full;
  }
  return u;
}

bool KnownPart(const std::string& p) {
  return p == "YEAR" || p == "QUARTER" || p == "MONTH" || p == "DAYOFYEAR" || p == "DAY" ||
         p == "WEEK" || p == "WEEKDAY" || p == "HOUR" || p == "MINUTE" || p == "SECOND" ||
         p == "MILLISECOND";
}

// Division in C++ rounds toward zero, while dates before day 0 need rounding down: -1 / 7 is 0
// there but -1 here. Without it, the days on both sides of day 0 would merge into one. `b` must
// not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// `m` must be 1 to 12, since it indexes the table. The century rule gives February 28 days in 1900
// and 29 in 2000.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// NULL passes through unchanged, so callers convert first and test for NULL afterwards.
Value ToDateTime(const Value& v) {
  if (v.is_null() || v.type().IsDateTime()) return v;
  return ConvertValue(v, SqlType::DateTime());
}

// `part` must be a full name accepted by KnownPart, because whatever matches no test falls through
// to the milliseconds.
int64_t DatePart(const std::string& part, int64_t ticks) {
  DateTimeParts p = SplitDateTime(ticks);
  if (part == "YEAR") return p.year;
  if (part == "QUARTER") return (p.month - 1) / 3 + 1;
  if (part == "MONTH") return p.month;
  if (part == "DAYOFYEAR") return p.day_of_year;
  if (part == "DAY") return p.day;
  if (part == "WEEKDAY") return p.weekday;
  if (part == "WEEK") {
    // Weeks begin on Sunday (weekday 1), and the week holding January 1 is week 1. If January 1 is
    // a Saturday (7), day 1 gives (1 + 7 - 2) / 7 + 1 = 1 and day 2 gives 7 / 7 + 1 = 2.
    DateTimeParts jan1 = SplitDateTime(DateTimeTicks(p.year, 1, 1));
    return (p.day_of_year + jan1.weekday - 2) / 7 + 1;
  }
  if (part == "HOUR") return p.hour;
  if (part == "MINUTE") return p.minute;
  if (part == "SECOND") return p.second;
  return p.millisecond;
}

// Months, quarters and years go through the calendar because their lengths vary; the other parts
// are fixed numbers of ticks. The caller checks the range of the result for those.
int64_t AddToDate(const std::string& part, int64_t n, int64_t ticks) {
  DateTimeParts p = SplitDateTime(ticks);
  // Rounding down keeps the time of day between 0 and one day for dates before day 0 too; plain
  // division would make it negative.
  int64_t time_of_day = ticks - FloorDiv(ticks, kTicksPerDay) * kTicksPerDay;
  auto add_months = [&](int64_t months) {
    // Counting months from year 0 makes the carry between years plain division. For January 2023
    // plus 1, the total is 24277, which splits into year 2023 and month 2.
    int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
    int y = static_cast<int>(FloorDiv(total, 12));
    int m = static_cast<int>(total - static_cast<int64_t>(y) * 12) + 1;
    // The year is checked before the day is worked out, so DateTimeTicks gets only years from 1753
    // to 9999 from here.
    if (y < 1753 || y > 9999) {
      throw SqlError(517, 16, 1, "Adding a value to a 'datetime' column caused an overflow.");
    }
    // A day the target month lacks becomes its last day: January 31, 2023 plus one month is
    // February 28.
    int d = std::min(p.day, DaysInMonth(y, m));
    return DateTimeTicks(y, m, d) + time_of_day;
  };
  if (part == "YEAR") return add_months(n * 12);
  if (part == "QUARTER") return add_months(n * 3);
  if (part == "MONTH") return add_months(n);
  if (part == "DAY" || part == "DAYOFYEAR" || part == "WEEKDAY") return ticks + n * kTicksPerDay;
  if (part == "WEEK") return ticks + n * 7 * kTicksPerDay;
  if (part == "HOUR") return ticks + n * 3600 * kTicksPerSecond;
  if (part == "MINUTE") return ticks + n * 60 * kTicksPerSecond;
  if (part == "SECOND") return ticks + n * kTicksPerSecond;
  // A tick is 10/3 of a millisecond. Adding 5 away from zero before dividing by 10 rounds to the
  // nearest: 2 ms gives 11 / 10 = 1 tick, 1 ms gives 8 / 10 = 0, and -2 ms gives -1.
  return ticks + (n * 3 + (n >= 0 ? 5 : -5)) / 10;  // milliseconds, rounded to ticks
}

// Counts the boundaries crossed between the two moments, not the whole units elapsed: from 23:59
// to 00:01 the next day is one DAY and one HOUR. The result is negative when `b` is earlier.
int64_t DateDiff(const std::string& part, int64_t a, int64_t b) {
  DateTimeParts pa = SplitDateTime(a), pb = SplitDateTime(b);
  int64_t da = FloorDiv(a, kTicksPerDay), db = FloorDiv(b, kTicksPerDay);
  if (part == "YEAR") return pb.year - pa.year;
  // Quarters are numbered 0 to 3 within the year: November 2023 to February 2024 gives 4 + 0 - 3 =
  // 1.
  if (part == "QUARTER") return (pb.year - pa.year) * 4 + (pb.month - 1) / 3 - (pa.month - 1) / 3;
  if (part == "MONTH") return (pb.year - pa.year) * 12 + pb.month - pa.month;
  if (part == "DAY" || part == "DAYOFYEAR" || part == "WEEKDAY") return db - da;
  // Adding 1 moves the change of week from day 7 to day 6: day 5 gives 0 and day 6 gives 1, so
  // Saturday to Sunday counts as one week.
  if (part == "WEEK") return FloorDiv(db + 1, 7) - FloorDiv(da + 1, 7);  // weeks start on Sunday
  if (part == "HOUR")
    return FloorDiv(b, 3600 * kTicksPerSecond) - FloorDiv(a, 3600 * kTicksPerSecond);
  if (part == "MINUTE")
    return FloorDiv(b, 60 * kTicksPerSecond) - FloorDiv(a, 60 * kTicksPerSecond);
  if (part == "SECOND") return FloorDiv(b, kTicksPerSecond) - FloorDiv(a, kTicksPerSecond);
  // Ticks are turned back into milliseconds and truncated: 1 tick gives 3, and 3 ticks give
  // exactly 10.
  return (b - a) * 10 / 3;
}

std::string TrimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Case-insensitive find under the collation, in characters; returns 0-based char index or -1.
int64_t FindText(const std::string& hay, const std::string& needle, int64_t from_char) {
  int64_t hn = CharLength(hay), nn = CharLength(needle);
  // An empty needle is never found, so CHARINDEX answers 0 for it.
  if (nn == 0) return -1;
  for (int64_t i = std::max<int64_t>(0, from_char); i + nn <= hn; ++i) {
    std::string part = CharSubstr(hay, i, nn);
    // The x put after both texts keeps a trailing blank from being the last character, so it still
    // counts even if the key drops blanks at the end.
    if (CollationKey(part + "x") == CollationKey(needle + "x")) return i;
  }
  return -1;
}

std::string ReplaceText(const std::string& s, const std::string& from, const std::string& to) {
  // An empty search text would match at every position without moving forward, so the input is
  // returned as it is.
  if (from.empty()) return s;
  std::string out;
  int64_t n = CharLength(s), fn = CharLength(from);
  int64_t i = 0;
  std::string key = CollationKey(from + "x");
  while (i < n) {
    // Matches are taken from left to right and the replacement is not searched again: replacing aa
    // by a in aaa gives aa, one match and then the remaining letter.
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

// Code points of the default collation's code page (1252) for bytes 0x80..0x9F; the bytes from
// 0xA0 up are the Latin-1 code points of the same value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Expects 0 to 255, the range its caller checks. Byte 0x80 takes the first entry of the table,
// U+20AC.
char32_t FromCodePage(int64_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return static_cast<char32_t>(byte);
}

// The reverse of FromCodePage. A character the code page lacks gives the code of a question mark,
// 63.
int64_t ToCodePage(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return 0x80 + i;
  }
  return '?';
}

// Three bytes are enough, as the callers pass no code above 0xFFFF. U+20AC becomes E2 82 AC.
std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// The first code point of a UTF-8 text (U+FFFD for a broken sequence).
char32_t FirstCodePoint(const std::string& s) {
  // Reads the first byte without a check, so the text must not be empty; the caller answers NULL
  // for that case beforehand.
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c < 0x80) return c;
  // The lead byte gives the length of the sequence. 0 marks a byte from 0x80 to 0xBF, which can
  // only continue a sequence and not start one.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || s.size() < n) return 0xFFFD;
  // Keeps only the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three
  // and 0x07 for four.
  char32_t v = c & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) v = (v << 6) | (b(i) & 0x3F);
  return v;
}

Value MakeFn(SqlType t, const std::string& name, std::vector<BoundExprPtr> args, Impl impl,
             BoundExprPtr* out) {
  auto f = std::make_unique<FunctionExpr>(t, name, std::move(impl));
  f->args = std::move(args);
  *out = std::move(f);
  return Value();
}

}  // namespace

// Each branch checks the arguments and picks the result type once, at bind time, then stores a
// lambda that computes the value on every evaluation. The names are compared in upper case, so `n`
// must arrive that way. A misused built-in throws, and a null result means the name is not one of
// these.
BoundExprPtr BindBuiltinFunction(const std::string& n, std::vector<BoundExprPtr> args,
                                 const std::string& datepart_raw, Binder& binder, int line) {
  (void)line;
  BoundExprPtr out;
  // Moves `args` into the new expression, so a branch must finish its checks and its typing before
  // calling this. The implementation then reads the arguments through f.args.
  auto fn = [&](SqlType t, Impl impl) { MakeFn(t, n, std::move(args), std::move(impl), &out); };
  auto nulls = [](Context& ctx, const FunctionExpr& f) {
    for (const auto& a : f.args) {
      if (a->Eval(ctx).is_null()) return true;
    }
    return false;
  };
  (void)nulls;

  if (n == "ISNULL") {
    Need(n, args, 2, 2);
    // The result takes the type of the first argument, and the replacement is converted to it. An
    // untyped NULL in first place defers to the second argument, and two of them give int.
    SqlType t = args[0]->type.id == TypeId::kNull ? args[1]->type : args[0]->type;
    if (t.id == TypeId::kNull) t = SqlType::Int();
    fn(t, [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (!a.is_null()) return ConvertValue(a, f.type);
      // The second argument is evaluated only when the first is NULL.
      return ConvertValue(Arg(ctx, f, 1), f.type);
    });
  } else if (n == "COALESCE") {
    if (args.size() < 2) {
      throw SqlError(189, 15, 1, "The coalesce function requires 2 to 254 arguments.")
          .set_aborts_batch(true);
    }
    SqlType t;
    for (const auto& a : args) {
      // The first typed argument sets the type, and later ones replace it only if their precedence
      // is higher. Untyped NULLs are passed over, and if there is nothing else the result is int.
      if (t.id == TypeId::kNull ||
          (a->type.id != TypeId::kNull && a->type.Precedence() > t.Precedence())) {
        t = a->type.id == TypeId::kNull ? t : a->type;
      }
    }
    if (t.id == TypeId::kNull) t = SqlType::Int();
    if (t.IsCharacter()) {
      // A text result is as long as the longest text argument.
      for (const auto& a : args) {
        if (!a->type.IsCharacter() || t.length == SqlType::kMax) continue;
        // The max length is recognised by equality and not by size, and once it is taken the loop
        // leaves it in place.
        if (a->type.length == SqlType::kMax || a->type.length > t.length) t.length = a->type.length;
      }
    }
    fn(t, [](Context& ctx, const FunctionExpr& f) {
      // Stops at the first value that is not NULL, so the arguments after it are not evaluated.
      for (const auto& a : f.args) {
        Value v = a->Eval(ctx);
        if (!v.is_null()) return ConvertValue(v, f.type);
      }
      return Value::Null(f.type);
    });
  } else if (n == "NULLIF") {
    Need(n, args, 2, 2);
    SqlType t = args[0]->type;
    fn(t, [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      std::optional<int> c = Compare(a, Arg(ctx, f, 1));
      // A comparison without a result, as when a side is NULL, does not count as equal, and the
      // first argument is returned as it is.
      if (c && *c == 0) return Value::Null(f.type);
      return a;
    });
  } else if (n == "LEN") {
    Need(n, args, 1, 1);
    fn(SqlType::Int(), [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(SqlType::Int());
      // Counts characters, not bytes, and leaves out trailing blanks: a, b and a blank give 2.
      // Numbers and dates are measured by their text form.
      return Value::Int(CharLength(TrimRight(Text(a))));
    });
  } else if (n == "DATALENGTH") {
    Need(n, args, 1, 1);
    fn(SqlType::Int(), [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(SqlType::Int());
      const SqlType& t = a.type();
      // Text is held as UTF-8, so the size of a Unicode value is worked out as two bytes for each
      // character.
      if (t.IsUnicode()) return Value::Int(2 * CharLength(a.str()));
      if (t.IsCharacter() || t.IsBinary()) return Value::Int(static_cast<int64_t>(a.str().size()));
      if (t.id == TypeId::kBigInt || t.id == TypeId::kFloat || t.id == TypeId::kMoney ||
          t.id == TypeId::kDateTime) {
        return Value::Int(8);
      }
      // The size depends on the declared precision and not on the digits of the value:
      // decimal(18,2) takes 9 bytes whatever it holds.
      if (t.id == TypeId::kDecimal)
        return Value::Int(t.precision <= 9    ? 5
                          : t.precision <= 19 ? 9
                          : t.precision <= 28 ? 13
                                              : 17);
      if (t.id == TypeId::kSmallInt) return Value::Int(2);
      if (t.id == TypeId::kTinyInt || t.id == TypeId::kBit) return Value::Int(1);
      return Value::Int(4);
    });
  } else if (n == "UPPER" || n == "LOWER") {
    Need(n, args, 1, 1);
    bool upper = n == "UPPER";
    SqlType t = TextResult(*args[0], ArgLength(*args[0]));
    // The flag is copied into the lambda, because the expression lives on after this function has
    // returned and its locals are gone.
    fn(t, [upper](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(f.type);
      std::string s = Text(a);
      for (size_t i = 0; i < s.size(); ++i) {
        char& c = s[i];
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // Latin-1 letters U+00C0..U+00FE, two bytes in UTF-8 (0xC3 then 0x80..0xBE); the upper
        // and lower case letters lie 0x20 apart, except the signs U+00D7 and U+00F7.
        if (static_cast<unsigned char>(c) == 0xC3 && i + 1 < s.size()) {
          auto b = static_cast<unsigned char>(s[i + 1]);
          // The case change keeps the number of bytes, so it is done in place: C3 A9 becomes C3
          // 89. The range stops at 0xBE because the capital of U+00FF, U+0178, has a different
          // lead byte.
          if (upper && b >= 0xA0 && b <= 0xBE && b != 0xB7) s[i + 1] = static_cast<char>(b - 0x20);
          if (!upper && b >= 0x80 && b <= 0x9E && b != 0x97) s[i + 1] = static_cast<char>(b + 0x20);
          // Steps over the second byte of the pair, which has been handled together with its lead
          // byte.
          ++i;
        }
      }
      return Value::String(std::move(s), f.type);
    });
  } else if (n == "LTRIM" || n == "RTRIM") {
    Need(n, args, 1, 1);
    bool left = n == "LTRIM";
    SqlType t = TextResult(*args[0], ArgLength(*args[0]));
    fn(t, [left](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(f.type);
      std::string s = Text(a);
      return Value::String(left ? TrimLeft(s) : TrimRight(s), f.type);
    });
  } else if (n == "SUBSTRING") {
    Need(n, args, 3, 3);
    SqlType t = TextResult(*args[0], ArgLength(*args[0]));
    fn(t, [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0), s = Arg(ctx, f, 1), l = Arg(ctx, f, 2);
      if (a.is_null() || s.is_null() || l.is_null()) return Value::Null(f.type);
      int64_t start = ConvertValue(s, SqlType::BigInt()).int_value();
      int64_t len = ConvertValue(l, SqlType::BigInt()).int_value();
      if (len < 0) {
        throw SqlError(537, 16, 1, "Invalid length parameter passed to the substring function.");
      }
      // A start below 1 uses up part of the length before the text begins: start 0 with length 3
      // gives end 3 and from 1, so two characters are returned.
      int64_t end = start + len;  // exclusive, 1-based
      int64_t from = std::max<int64_t>(start, 1);
      if (end <= from) return Value::String("", f.type);
      return Value::String(CharSubstr(Text(a), from - 1, end - from), f.type);
    });
  } else if (n == "LEFT" || n == "RIGHT") {
    Need(n, args, 2, 2);
    bool left = n == "LEFT";
    SqlType t = TextResult(*args[0], ArgLength(*args[0]));
    fn(t, [left, n](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0), l = Arg(ctx, f, 1);
      if (a.is_null() || l.is_null()) return Value::Null(f.type);
      int64_t len = ConvertValue(l, SqlType::BigInt()).int_value();
      if (len < 0) {
        throw SqlError(536, 16, 1,
                       "Invalid length parameter passed to the " + Upper(n) + " function.");
      }
      std::string s = Text(a);
      int64_t total = CharLength(s);
      // Also keeps `total - len` from going negative for RIGHT below.
      if (len >= total) return Value::String(s, f.type);
      return Value::String(left ? CharSubstr(s, 0, len) : CharSubstr(s, total - len, len), f.type);
    });
  } else if (n == "REPLACE") {
    Need(n, args, 3, 3);
    // The replacement may be longer than what it replaces, so the result gets the largest ordinary
    // size and not the length of the first argument. One Unicode argument is enough to make it
    // Unicode.
    bool uni = args[0]->type.IsUnicode() || args[1]->type.IsUnicode() || args[2]->type.IsUnicode();
    SqlType t = uni ? SqlType::NVarChar(4000) : SqlType::VarChar(8000);
    if (args[0]->type.IsCharacter() && args[0]->type.length == SqlType::kMax)
      t.length = SqlType::kMax;
    fn(t, [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0), b = Arg(ctx, f, 1), c = Arg(ctx, f, 2);
      if (a.is_null() || b.is_null() || c.is_null()) return Value::Null(f.type);
      return Value::String(ReplaceText(Text(a), Text(b), Text(c)), f.type);
    });
  } else if (n == "CHARINDEX") {
    Need(n, args, 2, 3);
    fn(SqlType::Int(), [](Context& ctx, const FunctionExpr& f) {
      Value needle = Arg(ctx, f, 0), hay = Arg(ctx, f, 1);
      if (needle.is_null() || hay.is_null()) return Value::Null(SqlType::Int());
      int64_t from = 0;
      if (f.args.size() > 2) {
        Value s = Arg(ctx, f, 2);
        if (s.is_null()) return Value::Null(SqlType::Int());
        // The start position counts from 1, and smaller values are treated as 1. FindText counts
        // from 0, hence the subtraction.
        from = std::max<int64_t>(ConvertValue(s, SqlType::BigInt()).int_value(), 1) - 1;
      }
      // FindText answers -1 when nothing matches, so adding 1 gives both the 1-based position and
      // 0 for not found.
      return Value::Int(FindText(Text(hay), Text(needle), from) + 1);
    });
  } else if (n == "CHAR" || n == "NCHAR") {
    Need(n, args, 1, 1);
    bool national = n == "NCHAR";
    fn(SqlType{national ? TypeId::kNChar : TypeId::kChar, 1, 0, 0},
       [national](Context& ctx, const FunctionExpr& f) {
         Value a = Arg(ctx, f, 0);
         if (a.is_null()) return Value::Null(f.type);
         int64_t code = ConvertValue(a, SqlType::BigInt()).int_value();
         // Codes outside the range give NULL and not an error. The check also keeps the code
         // within what FromCodePage and Utf8Of can handle.
         if (code < 0 || code > (national ? 65535 : 255)) return Value::Null(f.type);
         char32_t c = national ? static_cast<char32_t>(code) : FromCodePage(code);
         return Value::String(Utf8Of(c), f.type);
       });
  } else if (n == "ASCII" || n == "UNICODE") {
    Need(n, args, 1, 1);
    bool unicode = n == "UNICODE";
    fn(SqlType::Int(), [unicode](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(f.type);
      std::string s = Text(a);
      // An empty text has no first character; the test must come before FirstCodePoint, which
      // reads byte 0.
      if (s.empty()) return Value::Null(f.type);
      char32_t c = FirstCodePoint(s);
      return Value::Int(unicode ? static_cast<int64_t>(c) : ToCodePage(c));
    });
  } else if (n == "REPLICATE" || n == "SPACE") {
    Need(n, args, n == "SPACE" ? 1 : 2, n == "SPACE" ? 1 : 2);
    bool space = n == "SPACE";
    SqlType t = space ? SqlType::VarChar(8000) : TextResult(*args[0], 8000);
    fn(t, [space](Context& ctx, const FunctionExpr& f) {
      // SPACE is handled as REPLICATE of one blank, so its count is argument 0 and not argument 1.
      Value s = space ? Value::VarChar(" ") : Arg(ctx, f, 0);
      Value c = Arg(ctx, f, space ? 0 : 1);
      if (s.is_null() || c.is_null()) return Value::Null(f.type);
      int64_t count = ConvertValue(c, SqlType::BigInt()).int_value();
      // A negative count gives NULL, while a count of 0 gives an empty text.
      if (count < 0) return Value::Null(f.type);
      std::string base = Text(s), text;
      for (int64_t i = 0; i < count && text.size() < 8000; ++i) text += base;
      return Value::String(text, f.type);
    });
  } else if (n == "STR") {
    Need(n, args, 1, 3);
    fn(SqlType::VarChar(10), [](Context& ctx, const FunctionExpr& f) {
      Value x = Arg(ctx, f, 0);
      if (x.is_null()) return Value::Null(f.type);
      int64_t len = 10, dec = 0;
      if (f.args.size() > 1) len = ConvertValue(Arg(ctx, f, 1), SqlType::BigInt()).int_value();
      if (f.args.size() > 2) dec = ConvertValue(Arg(ctx, f, 2), SqlType::BigInt()).int_value();
      dec = std::clamp<int64_t>(dec, 0, 16);
      double d = ConvertValue(x, SqlType::Float()).float_value();
      // Rounded half away from zero at `places` decimals (printf alone rounds half to even).
      auto format = [d](int64_t places) {
        double scale = std::pow(10.0, static_cast<double>(places));
        double r = std::round(d * scale) / scale;
        // Scaling a very large number can overflow to infinity; the unrounded value is printed
        // then.
        if (!std::isfinite(r)) r = d;
        // Large enough for any double: the biggest has 309 digits before the point, and at most 16
        // decimals, a sign and the point are added.
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(places), r);
        return std::string(buf);
      };
      std::string s = format(dec);
      // Each character too many costs one decimal: 123.456 with length 5 and 2 decimals prints as
      // 123.46, six characters, so it is formatted again with 1 decimal as 123.5.
      if (static_cast<int64_t>(s.size()) > len && dec > 0) {
        // Fewer decimals when the field is too narrow.
        s = format(std::max<int64_t>(0, dec - (static_cast<int64_t>(s.size()) - len)));
      }
      // A number that does not fit even without decimals is shown as asterisks and not cut: 12345
      // in a field of 3 gives ***.
      if (static_cast<int64_t>(s.size()) > len) s = std::string(static_cast<size_t>(len), '*');
      if (static_cast<int64_t>(s.size()) < len)
        s = std::string(static_cast<size_t>(len) - s.size(), ' ') + s;
      return Value::String(s, SqlType::VarChar(static_cast<int32_t>(std::max<int64_t>(len, 1))));
    });
  } else if (n == "GETDATE" || n == "CURRENT_TIMESTAMP" || n == "SYSDATETIME" ||
             n == "GETUTCDATE") {
    Need(n, args, 0, 0);
    fn(SqlType::DateTime(),
       [](Context& ctx, const FunctionExpr&) { return Value::DateTime(ctx.session->Now()); });
  } else if (n == "YEAR" || n == "MONTH" || n == "DAY") {
    Need(n, args, 1, 1);
    // The three function names are also full date part names, so they go to DatePart without
    // CanonicalPart.
    std::string part = n;
    fn(SqlType::Int(), [part](Context& ctx, const FunctionExpr& f) {
      Value d = ToDateTime(Arg(ctx, f, 0));
      if (d.is_null()) return Value::Null(SqlType::Int());
      return Value::Int(DatePart(part, d.ticks()));
    });
  } else if (n == "DATEPART" || n == "DATENAME") {
    Need(n, args, 1, 1);
    std::string part = CanonicalPart(datepart_raw);
    bool name_form = n == "DATENAME";
    // The part is a keyword fixed in the query text and not an argument, so a bad one is reported
    // while binding, before any row is read.
    if (!KnownPart(part)) {
      throw errors::InvalidDatePart(name_form ? "datename" : "datepart", datepart_raw);
    }
    fn(name_form ? SqlType::NVarChar(30) : SqlType::Int(),
       [part, name_form](Context& ctx, const FunctionExpr& f) {
         Value d = ToDateTime(Arg(ctx, f, 0));
         if (d.is_null()) return Value::Null(f.type);
         int64_t v = DatePart(part, d.ticks());
         if (!name_form) return Value::Int(v);
         static const char* kMonths[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
         static const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                       "Thursday", "Friday", "Saturday"};
         // Months and weekdays count from 1, hence the subtraction; weekday 1 is Sunday. The other
         // parts have no names and are returned as digits.
         if (part == "MONTH") return Value::NVarChar(kMonths[v - 1]);
         if (part == "WEEKDAY") return Value::NVarChar(kDays[v - 1]);
         return Value::NVarChar(std::to_string(v));
       });
  } else if (n == "DATEADD") {
    Need(n, args, 2, 2);
    std::string part = CanonicalPart(datepart_raw);
    if (!KnownPart(part)) throw errors::InvalidDatePart("dateadd", datepart_raw);
    // A date argument keeps its own type, and anything else, such as a date written as text, gives
    // datetime.
    SqlType t = args[1]->type.IsDateTime() ? args[1]->type : SqlType::DateTime();
    fn(t, [part](Context& ctx, const FunctionExpr& f) {
      Value nv = Arg(ctx, f, 0);
      Value d = ToDateTime(Arg(ctx, f, 1));
      if (nv.is_null() || d.is_null()) return Value::Null(f.type);
      int64_t k = ConvertValue(nv, SqlType::BigInt()).int_value();
      int64_t r = AddToDate(part, k, d.ticks());
      // Covers the parts that add ticks directly, for which AddToDate checks nothing. The upper
      // bound is exclusive, so every moment of December 31, 9999 is still accepted.
      if (r < DateTimeTicks(1753, 1, 1) || r >= DateTimeTicks(9999, 12, 31) + kTicksPerDay) {
        throw SqlError(517, 16, 1, "Adding a value to a 'datetime' column caused an overflow.");
      }
      return ConvertValue(Value::DateTime(r), f.type);
    });
  } else if (n == "DATEDIFF") {
    Need(n, args, 2, 2);
    std::string part = CanonicalPart(datepart_raw);
    if (!KnownPart(part)) throw errors::InvalidDatePart("datediff", datepart_raw);
    fn(SqlType::Int(), [part](Context& ctx, const FunctionExpr& f) {
      Value a = ToDateTime(Arg(ctx, f, 0)), b = ToDateTime(Arg(ctx, f, 1));
      if (a.is_null() || b.is_null()) return Value::Null(SqlType::Int());
      int64_t d = DateDiff(part, a.ticks(), b.ticks());
      // The difference is computed in 64 bits and must fit int. Milliseconds reach the limit of
      // 2147483647 after less than 25 days.
      if (d > INT32_MAX || d < INT32_MIN) {
        throw SqlError(535, 16, 0,
                       "The datediff function resulted in an overflow. The number of dateparts "
                       "separating two date/time instances is too large. Try to use datediff with "
                       "a less precise datepart.");
      }
      return Value::Int(d);
    });
  } else if (n == "ABS" || n == "FLOOR" || n == "CEILING" || n == "SIGN") {
    Need(n, args, 1, 1);
    SqlType t = args[0]->type;
    // Text is computed as float and bit as int, as neither can serve as the type of the result.
    if (t.IsCharacter() || t.id == TypeId::kNull) t = SqlType::Float();
    if (t.id == TypeId::kBit) t = SqlType::Int();
    // The scale becomes 0 because the result is a whole number; the declared precision is kept.
    if ((n == "FLOOR" || n == "CEILING") && t.id == TypeId::kDecimal)
      t = SqlType::Decimal(t.precision, 0);
    std::string name = n;
    fn(t, [name](Context& ctx, const FunctionExpr& f) {
      Value v = Arg(ctx, f, 0);
      if (v.is_null()) return Value::Null(f.type);
      Value zero = Value::Int(0);
      // The value is known not to be NULL here, so SIGN and ABS read the result of the comparison
      // without testing it.
      std::optional<int> c = Compare(v, zero);
      if (name == "SIGN") return ConvertValue(Value::Int(*c < 0 ? -1 : *c > 0 ? 1 : 0), f.type);
      if (name == "ABS") return ConvertValue(*c < 0 ? Negate(v) : v, f.type);
      if (f.type.IsApproxNumeric()) {
        double d = ConvertValue(v, SqlType::Float()).float_value();
        return ConvertValue(Value::Float(name == "FLOOR" ? std::floor(d) : std::ceil(d)), f.type);
      }
      if (f.type.IsInteger()) return ConvertValue(v, f.type);
      // decimal/money: truncate toward -inf / +inf.
      Value whole = ConvertValue(v, SqlType::Decimal(38, 0), ConversionKind::kExplicit);
      // Converting back and comparing shows which way the conversion to a whole number went, so it
      // need not be known in advance. For FLOOR of -2.3, a whole part of -2 is greater than the
      // value, so 1 is taken off to give -3.
      Value back = ConvertValue(whole, v.type());
      std::optional<int> cmp = Compare(back, v);
      if (name == "FLOOR" && cmp && *cmp > 0)
        whole = Arithmetic(ArithOp::kSub, whole, Value::Int(1));
      if (name == "CEILING" && cmp && *cmp < 0)
        whole = Arithmetic(ArithOp::kAdd, whole, Value::Int(1));
      return ConvertValue(whole, f.type);
    });
  } else if (n == "ROUND") {
    Need(n, args, 2, 3);
    SqlType t = args[0]->type;
    if (t.IsCharacter() || t.id == TypeId::kNull) t = SqlType::Float();
    fn(t, [](Context& ctx, const FunctionExpr& f) {
      Value v = Arg(ctx, f, 0), p = Arg(ctx, f, 1);
      if (v.is_null() || p.is_null()) return Value::Null(f.type);
      int64_t places = ConvertValue(p, SqlType::BigInt()).int_value();
      // A third argument that is present, not NULL and not 0 asks for truncation; in all other
      // cases the value is rounded.
      bool truncate = f.args.size() > 2 && !Arg(ctx, f, 2).is_null() &&
                      ConvertValue(Arg(ctx, f, 2), SqlType::BigInt()).int_value() != 0;
      if (f.type.IsApproxNumeric()) {
        double d = ConvertValue(v, SqlType::Float()).float_value();
        // Negative places work too, since the power becomes a fraction: 1234 at -2 places is
        // scaled to 12.34, rounded to 12 and brought back to 1200.
        double scale = std::pow(10.0, static_cast<double>(places));
        double r = truncate ? std::trunc(d * scale) / scale : std::round(d * scale) / scale;
        return ConvertValue(Value::Float(r), f.type);
      }
      // Exact types: round the decimal form at `places`, keeping the type.
      SqlType work = SqlType::Decimal(38, std::max<int>(f.type.IsInteger() ? 0 : f.type.scale, 0));
      Value d = ConvertValue(v, work);
      Int128 m = d.mantissa();
      int scale = work.scale;
      // The number of digits to clear at the end of the mantissa. At 0 or below, the value has no
      // digits past `places` and is left unchanged.
      int drop = scale - static_cast<int>(places);
      if (drop > 0) {
        Int128 pow10 = 1;
        // Stops at 38 because 10 to the 38th is the largest power of ten that a signed 128-bit
        // integer can hold.
        for (int i = 0; i < drop && i < 38; ++i) pow10 *= 10;
        Int128 q = m / pow10, r = m % pow10;
        // Halves round away from zero, and testing -r covers negative values, whose remainder is
        // negative. For 123.456 at 1 place, q is 1234 and r is 56, which is at least 50, so q
        // becomes 1235 and the result 123.500.
        if (!truncate && (r >= pow10 / 2 || -r >= pow10 / 2)) q += (m < 0 ? -1 : 1);
        m = q * pow10;
      }
      return ConvertValue(Value::Decimal(m, 38, scale), f.type);
    });
  } else if (n == "POWER" || n == "SQRT" || n == "EXP" || n == "LOG" || n == "LOG10") {
    Need(n, args, n == "POWER" ? 2 : 1, n == "POWER" ? 2 : 1);
    std::string name = n;
    // POWER returns the type of its first argument when that is typed and not text; the other
    // functions return float.
    SqlType t =
        (name == "POWER" && !args[0]->type.IsCharacter() && args[0]->type.id != TypeId::kNull)
            ? args[0]->type
            : SqlType::Float();
    fn(t, [name](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(f.type);
      double x = ConvertValue(a, SqlType::Float()).float_value();
      double r;
      if (name == "POWER") {
        Value b = Arg(ctx, f, 1);
        if (b.is_null()) return Value::Null(f.type);
        r = std::pow(x, ConvertValue(b, SqlType::Float()).float_value());
      } else if (name == "SQRT") {
        r = std::sqrt(x);
      } else if (name == "EXP") {
        r = std::exp(x);
      } else if (name == "LOG") {
        r = std::log(x);
      } else {
        r = std::log10(x);
      }
      // The math functions report a bad input, such as the square root or logarithm of a negative
      // number, only as NaN, which is turned into a SQL error here.
      if (std::isnan(r))
        throw SqlError(3623, 16, 1, "An invalid floating point operation occurred.");
      // The conversion is explicit because POWER brings a float back to the type of its first
      // argument, which may be narrower.
      return ConvertValue(Value::Float(r), f.type, ConversionKind::kExplicit);
    });
  } else if (n == "OBJECT_ID") {
    Need(n, args, 1, 2);
    fn(SqlType::Int(), [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(SqlType::Int());
      std::vector<std::string> parts = SplitMultipart(Text(a));
      if (parts.size() > 3 || parts.back().empty()) return Value::Null(SqlType::Int());
      // An omitted schema, as in db..t, is accepted; a given one has to be dbo. Names that fail a
      // test give NULL and not an error.
      if (parts.size() >= 2 && !parts[parts.size() - 2].empty() &&
          CompareText(parts[parts.size() - 2], "dbo") != 0) {
        return Value::Null(SqlType::Int());
      }
      if (parts.size() == 3 && !parts[0].empty() &&
          CompareText(parts[0], ctx.catalog().database_name()) != 0) {
        return Value::Null(SqlType::Int());
      }
      const ObjectInfo* o = ctx.catalog().FindObject(parts.back());
      if (!o) return Value::Null(SqlType::Int());
      if (f.args.size() > 1) {
        Value t = Arg(ctx, f, 1);
        if (!t.is_null()) {
          // Trailing blanks are dropped on both sides, so a one-letter type matches however its
          // code is padded. A NULL type applies no filter.
          std::string want = TrimRight(Upper(Text(t)));
          std::string have = TrimRight(std::string(ObjectTypeCode(o->type)));
          if (want != have) return Value::Null(SqlType::Int());
        }
      }
      return Value::Int(o->object_id);
    });
  } else if (n == "OBJECT_NAME") {
    Need(n, args, 1, 2);
    fn(SqlType::NVarChar(128), [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(f.type);
      const ObjectInfo* o =
          ctx.catalog().ObjectById(static_cast<int>(ConvertValue(a, SqlType::Int()).int_value()));
      if (!o) return Value::Null(f.type);
      return Value::NVarChar(o->name);
    });
  } else if (n == "CURSOR_STATUS") {
    // 1 open with rows, 0 open and empty, -1 closed, -3 no such cursor. Cursors are kept per
    // session whatever their declared scope, so 'local' and 'global' look in the same place;
    // there are no cursor variables.
    Need(n, args, 2, 2);
    fn(SqlType::Of(TypeId::kSmallInt), [](Context& ctx, const FunctionExpr& f) {
      Value scope = Arg(ctx, f, 0);
      Value name = Arg(ctx, f, 1);
      if (scope.is_null() || name.is_null()) return Value::Null(f.type);
      std::string s = TrimRight(Upper(Text(scope)));
      // The scope is an ordinary expression, so it can be checked only when evaluated and not
      // while binding.
      if (s != "LOCAL" && s != "GLOBAL" && s != "VARIABLE") {
        throw SqlError(16999, 16, 1,
                       "Invalid cursor scope '" + Text(scope) +
                           "'. The scope must be 'local', 'global' or 'variable'.");
      }
      int status = -3;
      if (s != "VARIABLE") {
        // Cursors are stored under the collation key of their name, so the lookup has to build the
        // same key.
        auto it = ctx.session->cursors.find(CollationKey(Text(name)));
        if (it != ctx.session->cursors.end()) {
          status = !it->second->open ? -1 : it->second->rows.empty() ? 0 : 1;
        }
      }
      return ConvertValue(Value::Int(status), f.type);
    });
  } else if (n == "DB_NAME") {
    Need(n, args, 0, 1);
    fn(SqlType::NVarChar(128), [](Context& ctx, const FunctionExpr&) {
      return Value::NVarChar(ctx.catalog().database_name());
    });
  } else if (n == "SCOPE_IDENTITY" || n == "IDENT_CURRENT") {
    Need(n, args, n == "IDENT_CURRENT" ? 1 : 0, n == "IDENT_CURRENT" ? 1 : 0);
    bool current = n == "IDENT_CURRENT";
    fn(SqlType::Decimal(38, 0), [current](Context& ctx, const FunctionExpr& f) {
      std::optional<int64_t> v;
      if (current) {
        Value a = Arg(ctx, f, 0);
        if (a.is_null()) return Value::Null(f.type);
        const TableDef* t = ctx.catalog().FindTable(SplitMultipart(Text(a)).back());
        if (!t) return Value::Null(f.type);
        v = ctx.catalog().CurrentIdentity(t->object_id);
        // A table whose identity column has no current value yet reports the seed; a table without
        // an identity column leaves `v` empty and gives NULL.
        if (!v && t->IdentityPos() >= 0) v = t->columns[static_cast<size_t>(t->IdentityPos())].seed;
      } else {
        v = ctx.session->scope_identity;
      }
      if (!v) return Value::Null(f.type);
      return Value::Decimal(*v, 38, 0);
    });
  } else if (n == "NEWID") {
    Need(n, args, 0, 0);
    fn(SqlType::Of(TypeId::kUniqueIdentifier), [](Context&, const FunctionExpr& f) {
      static std::mt19937_64 rng(std::random_device{}());
      char buf[37];
      uint64_t a = rng(), b = rng();
      // Prints 36 characters plus the terminator, which fills the buffer exactly. The fixed 4
      // marks a random (version 4) UUID, and 0x8000 with 14 random bits sets the variant, so the
      // fourth group begins with 8, 9, A or B.
      std::snprintf(buf, sizeof buf, "%08X-%04X-4%03X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                    static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                    static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3fff)),
                    static_cast<unsigned long long>(b & 0xffffffffffffULL));
      return Value::String(buf, f.type);
    });
  } else if (n == "ISNUMERIC") {
    Need(n, args, 1, 1);
    fn(SqlType::Int(), [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      // NULL is answered with 0 here, unlike most of the functions above, which return NULL for
      // it.
      if (a.is_null()) return Value::Int(0);
      if (!a.type().IsCharacter()) return Value::Int(a.type().IsNumeric() ? 1 : 0);
      try {
        ConvertValue(a, SqlType::Float());
        // Text is numeric if it converts to float. Blank text gets 0 even where the conversion
        // accepts it.
        return Value::Int(TrimRight(TrimLeft(a.str())).empty() ? 0 : 1);
      } catch (const SqlError&) {
        return Value::Int(0);
      }
    });
  } else if (n == "COL_LENGTH") {
    Need(n, args, 2, 2);
    fn(SqlType::Of(TypeId::kSmallInt), [](Context& ctx, const FunctionExpr& f) {
      Value t = Arg(ctx, f, 0), c = Arg(ctx, f, 1);
      if (t.is_null() || c.is_null()) return Value::Null(f.type);
      const TableDef* def = ctx.catalog().FindTable(SplitMultipart(Text(t)).back());
      if (!def) return Value::Null(f.type);
      int pos = def->ColumnPos(Text(c));
      if (pos < 0) return Value::Null(f.type);
      const SqlType& ct = def->columns[static_cast<size_t>(pos)].type;
      int64_t len = 4;
      if (ct.IsCharacter() || ct.IsBinary()) {
        // The size is in bytes, so Unicode columns count double: nvarchar(50) gives 100. A max
        // column gives -1.
        len = ct.length == SqlType::kMax ? -1 : ct.length * (ct.IsUnicode() ? 2 : 1);
      } else if (ct.id == TypeId::kBigInt || ct.id == TypeId::kFloat || ct.id == TypeId::kMoney ||
                 ct.id == TypeId::kDateTime) {
        len = 8;
      } else if (ct.id == TypeId::kBit || ct.id == TypeId::kTinyInt) {
        len = 1;
      } else if (ct.id == TypeId::kSmallInt) {
        len = 2;
      } else if (ct.id == TypeId::kDecimal) {
        len = ct.precision <= 9 ? 5 : ct.precision <= 19 ? 9 : ct.precision <= 28 ? 13 : 17;
      }
      return Value::Integer(TypeId::kSmallInt, len);
    });
  } else if (n == "SUSER_SNAME" || n == "USER_NAME" || n == "SUSER_NAME" || n == "CURRENT_USER" ||
             n == "SYSTEM_USER") {
    fn(SqlType::NVarChar(128),
       [](Context& ctx, const FunctionExpr&) { return Value::NVarChar(ctx.session->login); });
  } else if (n == "ERROR_NUMBER" || n == "ERROR_SEVERITY" || n == "ERROR_STATE" ||
             n == "ERROR_LINE") {
    Need(n, args, 0, 0);
    std::string which = n;
    fn(SqlType::Int(), [which](Context& ctx, const FunctionExpr&) {
      const auto& stack = ctx.session->catch_stack;
      // The last entry of the stack is the error being handled. With an empty stack no error is
      // being handled, and the result is NULL.
      if (stack.empty()) return Value::Null(SqlType::Int());
      const SqlError& e = stack.back();
      if (which == "ERROR_NUMBER") return Value::Int(e.number());
      if (which == "ERROR_SEVERITY") return Value::Int(e.severity());
      if (which == "ERROR_STATE") return Value::Int(e.state());
      return Value::Int(e.line());
    });
  } else if (n == "ERROR_MESSAGE" || n == "ERROR_PROCEDURE") {
    Need(n, args, 0, 0);
    bool message = n == "ERROR_MESSAGE";
    fn(SqlType::NVarChar(4000), [message](Context& ctx, const FunctionExpr& f) {
      const auto& stack = ctx.session->catch_stack;
      if (stack.empty()) return Value::Null(f.type);
      const SqlError& e = stack.back();
      if (message) return Value::NVarChar(e.message());
      // An error raised outside a procedure carries an empty name, which is reported as NULL.
      if (e.procedure().empty()) return Value::Null(f.type);
      return Value::NVarChar(e.procedure());
    });
  } else if (n == "OBJECT_DEFINITION") {
    Need(n, args, 1, 1);
    fn(SqlType::NVarChar(SqlType::kMax), [](Context& ctx, const FunctionExpr& f) {
      Value a = Arg(ctx, f, 0);
      if (a.is_null()) return Value::Null(f.type);
      const ObjectInfo* o =
          ctx.catalog().ObjectById(static_cast<int>(ConvertValue(a, SqlType::Int()).int_value()));
      // An unknown id and an object stored without a definition text both give NULL.
      if (!o || o->definition.empty()) return Value::Null(f.type);
      return Value::String(o->definition, f.type);
    });
  } else if (n == "XACT_STATE") {
    Need(n, args, 0, 0);
    fn(SqlType::Of(TypeId::kSmallInt), [](Context& ctx, const FunctionExpr&) {
      return Value::Integer(TypeId::kSmallInt, ctx.session->trancount > 0 ? 1 : 0);
    });
  } else if (n == "HOST_NAME") {
    fn(SqlType::NVarChar(128), [](Context& ctx, const FunctionExpr&) {
      return Value::NVarChar(ctx.session->hooks ? ctx.session->hooks->ServerName() : "");
    });
  } else {
    // Tells the caller that the name is not a built-in handled here, as opposed to the errors
    // thrown above for wrong use of a known one.
    return nullptr;
  }
  (void)binder;
  return out;
}

}  // namespace engine
