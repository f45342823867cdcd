// Operations on values with SQL Server's rules: conversion, arithmetic, comparison under the
// default collation, LIKE, and the text forms values take.
//
// All functions are pure; those that can fail throw SqlError with SQL Server's number and text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/types/value.h"

namespace engine {

// ---- Collation ---------------------------------------------------------------------------------
// The default collation: case-insensitive (ASCII and Latin-1 letters fold to lower case), accent-
// and kana-sensitive, trailing blanks ignored; all other characters (Persian letters included)
// compare by code point.

// <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
// A key such that CollationKey(a) == CollationKey(b) exactly when CompareText(a, b) == 0.
std::string CollationKey(std::string_view s);
// Number of characters (code points) of UTF-8 text.
int64_t CharLength(std::string_view utf8);
// Characters [start, start+count) of UTF-8 text, 0-based; clamps to the text.
std::string CharSubstr(std::string_view utf8, int64_t start, int64_t count);

// ---- Conversion --------------------------------------------------------------------------------

enum class ConversionKind { kImplicit, kExplicit };

// Whether SQL Server converts `from` to `to` implicitly (e.g. int -> varchar yes, datetime -> int
// no, varbinary -> nvarchar no).
bool CanConvertImplicitly(const SqlType& from, const SqlType& to);
// Whether CAST/CONVERT may convert `from` to `to` at all (no 529).
bool CanConvertExplicitly(const SqlType& from, const SqlType& to);

// Converts a value to a type, as CAST/CONVERT (explicit) or as an assignment/operator (implicit)
// does. NULL converts to NULL of the target type. Character targets truncate silently to their
// length, except numbers converted to a too-short character type (char/varchar: "*"; nchar/
// nvarchar: error 8115). Errors, with SQL Server's texts:
//   245  Conversion failed when converting the varchar value 'abc' to data type int.
//   8114 Error converting data type varchar to numeric.   (decimal/money/float targets)
//   8115 Arithmetic overflow error converting expression to data type int.
//   241  Conversion failed when converting date and/or time from character string.
//   242  The conversion of a varchar data type to a datetime data type resulted in an
//        out-of-range value.
//   257  Implicit conversion from data type X to Y is not allowed. Use the CONVERT function to
//        run this query.
//   529  Explicit conversion from data type X to Y is not allowed.
// `style` is CONVERT's third argument (0 when absent): for datetime <-> text styles 0, 100, 101,
// 102, 103, 111, 112, 120, 121, 126 at least; for money/float the usual 0, 1, 2.
Value ConvertValue(const Value& v, const SqlType& to,
                   ConversionKind kind = ConversionKind::kImplicit, int style = 0);

// The value a numeric literal denotes: integer text -> int when it fits, else numeric(p,0)
// (bigint is never chosen for literals); text with a '.' -> numeric(p,s); text with 'e'/'E' ->
// float. REQUIRES: text matches the lexer's number token.
Value NumericLiteral(std::string_view text);
// A hexadecimal literal "0x..." -> varbinary of its bytes.
Value BinaryLiteral(std::string_view text);

// ---- Arithmetic --------------------------------------------------------------------------------

enum class ArithOp { kAdd, kSub, kMul, kDiv, kMod, kBitAnd, kBitOr, kBitXor };

// Result type of `a op b` by SQL Server's rules: the operand of higher precedence decides; two
// character operands of + concatenate (nvarchar if either is Unicode; length = sum, capped at
// 8000 bytes / 4000 characters, MAX when either is MAX); decimal results follow SQL Server's
// precision/scale formulas (capped at 38). Throws 8117 "Operand data type X is invalid for Y
// operator." where the operator does not apply (e.g. datetime * int, text + int... ).
SqlType ArithmeticResultType(ArithOp op, const SqlType& a, const SqlType& b);

// `a op b`: NULL when either is NULL; otherwise both converted to the result type (which may raise
// conversion errors, e.g. 245 for 1 + 'x') and computed. Integer division truncates toward zero.
// Errors: 8134 "Divide by zero error encountered.", 8115 arithmetic overflow (text names the
// result type, e.g. "Arithmetic overflow error converting expression to data type int.").
// datetime + number adds days; datetime - datetime gives datetime.
Value Arithmetic(ArithOp op, const Value& a, const Value& b);
// Unary minus (8115 on overflow, e.g. -(-2147483648) as int) and bitwise NOT (~).
Value Negate(const Value& a);
Value BitNot(const Value& a);

// ---- Comparison --------------------------------------------------------------------------------

// The type both sides convert to for comparison (higher precedence). Throws 402 "The data types
// X and Y are incompatible in the equal to operator." for pairs that do not compare (text, ntext,
// image with anything: 402; others per implicit conversion rules: 257 or 402).
SqlType ComparisonType(const SqlType& a, const SqlType& b);
// Three-way comparison with SQL semantics: nullopt when either side is NULL. Both sides convert to
// ComparisonType (conversion errors propagate, e.g. 245 for 1 = 'x'). Text compares with
// CompareText.
std::optional<int> Compare(const Value& a, const Value& b);
// Total order for sorting and grouping of values of one comparable type: NULL first, then by
// Compare. REQUIRES: both values of the same comparison type (convert first).
int CompareForSort(const Value& a, const Value& b);
// Appends a key for grouping/DISTINCT/UNION/hash lookups: two values of the same type get the same
// key exactly when CompareForSort says they are equal (NULLs equal one another).
void AppendGroupKey(const Value& v, std::string* key);

// LIKE with %, _, [abc], [a-z], [^a] and an optional escape character, with the collation's case
// folding. Non-Unicode matching ignores trailing blanks of the text against a pattern without
// them; Unicode matching (any operand nchar or nvarchar) counts every blank.
bool LikeMatch(std::string_view text, std::string_view pattern,
               std::optional<char32_t> escape = std::nullopt, bool unicode = false);

// ---- Text forms --------------------------------------------------------------------------------

// The value as the command-line shell prints it in a result grid: integers and decimals plainly
// (decimal with exactly its scale digits, money with 4), float as SQL Server's client shows it
// (up to 15 significant digits, e.g. 0.1, 1E+20 as 1E+20), bit as 0/1, datetime as
// "2024-01-31 13:45:00.000", binary as 0x followed by upper-case hex, NULL as "NULL".
std::string FormatForDisplay(const Value& v);
// The value converted to nvarchar(MAX) by the default style (what PRINT and string concatenation
// use): money with 2 decimals, float in up to 6 significant digits ("1e+006" style as SQL Server),
// datetime "Jan 31 2024  1:45PM". REQUIRES: !v.is_null().
std::string FormatAsText(const Value& v);

// ---- Date and time -----------------------------------------------------------------------------

inline constexpr int64_t kTicksPerSecond = 300;
inline constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// Ticks of a calendar moment (proleptic Gregorian); ms rounded to SQL Server's .000/.003/.007.
int64_t DateTimeTicks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                      int millisecond = 0);
// The order in which a date written as three numbers ('12/31/2008') gives month, day and year
// (SET DATEFORMAT). Conversions from text read the order of the thread's running session
// (ScopedDateOrder); mdy without one.
enum class DateOrder { kMdy, kDmy, kYmd, kYdm, kMyd, kDym };
// SET DATEFORMAT's name of an order (mdy, dmy, ...; any letter case); nullopt for another text.
std::optional<DateOrder> ParseDateOrder(std::string_view text);
// Makes *order the date order of this thread's conversions while it lives (a session's setting,
// read at each conversion). Nests: the previous order comes back when it ends.
class ScopedDateOrder {
 public:
  explicit ScopedDateOrder(const DateOrder* order);
  ~ScopedDateOrder();
  ScopedDateOrder(const ScopedDateOrder&) = delete;
  ScopedDateOrder& operator=(const ScopedDateOrder&) = delete;

 private:
  const DateOrder* previous_;
};

struct DateTimeParts {
  int year, month, day, hour, minute, second, millisecond;
  int day_of_year;  // 1..366
  int weekday;      // 1 = Sunday .. 7 = Saturday
};
DateTimeParts SplitDateTime(int64_t ticks);

// The date parts DATEADD, DATEDIFF, DATEPART and DATENAME accept.
enum class DatePart {
  kYear,
  kQuarter,
  kMonth,
  kDayOfYear,
  kDay,
  kWeek,
  kWeekday,
  kHour,
  kMinute,
  kSecond,
  kMillisecond,
};
// A date part by its name or abbreviation in any letter case: year (yy, yyyy), quarter (qq, q),
// month (mm, m), dayofyear (dy, y), day (dd, d), week (wk, ww), weekday (dw, w), hour (hh),
// minute (mi, n), second (ss, s), millisecond (ms); nullopt for any other text.
std::optional<DatePart> ParseDatePart(std::string_view text);
// DATEPART: the part of a moment. Weeks start on day `datefirst` (SET DATEFIRST: 1 = Monday ..
// 7 = Sunday) and week 1 holds January 1st; weekday is 1 for that first day.
int64_t DatePartOf(DatePart part, int64_t ticks, int datefirst = 7);
// DATENAME: the English month and weekday names; the number as text for the other parts.
std::string DateNameOf(DatePart part, int64_t ticks);
// DATEADD: `ticks` moved by n parts. Years, quarters and months keep the day, clamped to the last
// day of the month reached; dayofyear and weekday add days; milliseconds round to ticks. Throws
// 517 when the result leaves datetime's range (1753-01-01 .. 9999-12-31).
int64_t DateAdd(DatePart part, int64_t n, int64_t ticks);
// DATEDIFF: the number of part boundaries crossed from `from` to `to` (negative when `to` is
// earlier), e.g. one day from 23:59 to 00:01 the next day; week boundaries fall on Sundays.
int64_t DateDiff(DatePart part, int64_t from, int64_t to);

// ---- Code page ---------------------------------------------------------------------------------
// Single-byte character text (CHAR, ASCII) uses the default collation's code page, 1252.

// CHAR(n): the character of code-page byte n, as UTF-8. REQUIRES: 0 <= byte <= 255.
std::string CodePageChar(int byte);
// ASCII(s): the code-page byte of the first character of UTF-8 text; 63 ('?') for a character
// the code page lacks. REQUIRES: !utf8.empty().
int CodePageByte(std::string_view utf8);
// NCHAR(n): the character of code point n, as UTF-8.
std::string CodePointChar(char32_t c);
// UNICODE(s): the code point of the first character of UTF-8 text (U+FFFD for a broken
// sequence). REQUIRES: !utf8.empty().
char32_t FirstCodePoint(std::string_view utf8);

}  // namespace engine
