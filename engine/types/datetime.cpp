#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/ascii.h"
#include "engine/types/datetime_text.h"
#include "engine/types/operations.h"
#include "engine/types/type_errors.h"

namespace engine {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(y + (*month <= 2 ? 1 : 0));
}

const int64_t kEpoch1900 = DaysFromCivil(1900, 1, 1);

int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[static_cast<size_t>(m - 1)];
}

constexpr std::array<const char*, 12> kMonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};
constexpr std::array<const char*, 12> kMonthAbbrev = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int64_t DateTimeTicks(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
  int64_t days = DaysFromCivil(year, month, day) - kEpoch1900;
  int64_t seconds = hour * 3600LL + minute * 60LL + second;
  return days * kTicksPerDay + seconds * kTicksPerSecond + (millisecond * 3LL + 5) / 10;
}

DateTimeParts SplitDateTime(int64_t ticks) {
  DateTimeParts p{};
  int64_t days = FloorDiv(ticks, kTicksPerDay);
  int64_t in_day = ticks - days * kTicksPerDay;
  CivilFromDays(days + kEpoch1900, &p.year, &p.month, &p.day);
  int64_t seconds = in_day / kTicksPerSecond;
  int64_t in_second = in_day % kTicksPerSecond;
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  p.millisecond = static_cast<int>((in_second * 1000 + 150) / 300);
  p.day_of_year = static_cast<int>(days + kEpoch1900 - DaysFromCivil(p.year, 1, 1) + 1);
  // 1900-01-01 was a Monday (2).
  p.weekday = static_cast<int>((((days % 7) + 7) % 7 + 1) % 7 + 1);
  return p;
}

namespace {

struct DatePartName {
  std::string_view name;
  DatePart part;
};
// The names and abbreviations of the date parts, upper case.
constexpr DatePartName kDatePartNames[] = {
    {"YEAR", DatePart::kYear},       {"YY", DatePart::kYear},
    {"YYYY", DatePart::kYear},       {"QUARTER", DatePart::kQuarter},
    {"QQ", DatePart::kQuarter},      {"Q", DatePart::kQuarter},
    {"MONTH", DatePart::kMonth},     {"MM", DatePart::kMonth},
    {"M", DatePart::kMonth},         {"DAYOFYEAR", DatePart::kDayOfYear},
    {"DY", DatePart::kDayOfYear},    {"Y", DatePart::kDayOfYear},
    {"DAY", DatePart::kDay},         {"DD", DatePart::kDay},
    {"D", DatePart::kDay},           {"WEEK", DatePart::kWeek},
    {"WK", DatePart::kWeek},         {"WW", DatePart::kWeek},
    {"WEEKDAY", DatePart::kWeekday}, {"DW", DatePart::kWeekday},
    {"W", DatePart::kWeekday},       {"HOUR", DatePart::kHour},
    {"HH", DatePart::kHour},         {"MINUTE", DatePart::kMinute},
    {"MI", DatePart::kMinute},       {"N", DatePart::kMinute},
    {"SECOND", DatePart::kSecond},   {"SS", DatePart::kSecond},
    {"S", DatePart::kSecond},        {"MILLISECOND", DatePart::kMillisecond},
    {"MS", DatePart::kMillisecond},
};

// The weekday of a day, Sunday-based (1 = Sunday), counted from day `datefirst` (1 = Monday ..
// 7 = Sunday) as day 1.
int WeekdayFrom(int sunday_based, int datefirst) {
  return (sunday_based - 1 - datefirst % 7 + 7) % 7 + 1;
}

constexpr std::array<const char*, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

// Ticks of a part that has a fixed length, for DATEADD and DATEDIFF.
int64_t FixedTicks(DatePart part) {
  switch (part) {
    case DatePart::kWeek:
      return 7 * kTicksPerDay;
    case DatePart::kHour:
      return 3600 * kTicksPerSecond;
    case DatePart::kMinute:
      return 60 * kTicksPerSecond;
    case DatePart::kSecond:
      return kTicksPerSecond;
    default:
      return kTicksPerDay;  // day, dayofyear, weekday
  }
}

// `ticks` moved by whole months, the day clamped to the last day of the month reached.
int64_t AddMonths(int64_t months, int64_t ticks) {
  DateTimeParts p = SplitDateTime(ticks);
  int64_t time_of_day = ticks - FloorDiv(ticks, kTicksPerDay) * kTicksPerDay;
  int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
  int64_t y = FloorDiv(total, 12);
  if (y < 1753 || y > 9999) throw errors::DateAddOverflow();
  int m = static_cast<int>(total - y * 12) + 1;
  int d = std::min(p.day, DaysInMonth(static_cast<int>(y), m));
  return DateTimeTicks(static_cast<int>(y), m, d) + time_of_day;
}

}  // namespace

std::optional<DatePart> ParseDatePart(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& n : kDatePartNames)
    if (n.name == upper) return n.part;
  return std::nullopt;
}

int64_t DatePartOf(DatePart part, int64_t ticks, int datefirst) {
  DateTimeParts p = SplitDateTime(ticks);
  switch (part) {
    case DatePart::kYear:
      return p.year;
    case DatePart::kQuarter:
      return (p.month - 1) / 3 + 1;
    case DatePart::kMonth:
      return p.month;
    case DatePart::kDayOfYear:
      return p.day_of_year;
    case DatePart::kDay:
      return p.day;
    case DatePart::kWeek: {
      int jan1_weekday = WeekdayFrom(SplitDateTime(DateTimeTicks(p.year, 1, 1)).weekday, datefirst);
      return (p.day_of_year + jan1_weekday - 2) / 7 + 1;
    }
    case DatePart::kWeekday:
      return WeekdayFrom(p.weekday, datefirst);
    case DatePart::kHour:
      return p.hour;
    case DatePart::kMinute:
      return p.minute;
    case DatePart::kSecond:
      return p.second;
    case DatePart::kMillisecond:
      return p.millisecond;
  }
  return 0;
}

std::string DateNameOf(DatePart part, int64_t ticks) {
  int64_t v = DatePartOf(part, ticks);  // weekday names index Sunday = 1
  if (part == DatePart::kMonth) {
    std::string name = kMonthNames[static_cast<size_t>(v - 1)];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
  }
  if (part == DatePart::kWeekday) return kWeekdayNames[static_cast<size_t>(v - 1)];
  return std::to_string(v);
}

int64_t DateAdd(DatePart part, int64_t n, int64_t ticks) {
  int64_t r;
  switch (part) {
    case DatePart::kYear:
      r = AddMonths(n * 12, ticks);
      break;
    case DatePart::kQuarter:
      r = AddMonths(n * 3, ticks);
      break;
    case DatePart::kMonth:
      r = AddMonths(n, ticks);
      break;
    case DatePart::kMillisecond:
      r = ticks + (n * 3 + (n >= 0 ? 5 : -5)) / 10;  // rounded to ticks
      break;
    default:
      r = ticks + n * FixedTicks(part);
      break;
  }
  if (r < datetime::MinTicks(false) || r > datetime::MaxTicks(false))
    throw errors::DateAddOverflow();
  return r;
}

int64_t DateDiff(DatePart part, int64_t from, int64_t to) {
  DateTimeParts a = SplitDateTime(from), b = SplitDateTime(to);
  switch (part) {
    case DatePart::kYear:
      return b.year - a.year;
    case DatePart::kQuarter:
      return (b.year - a.year) * 4 + (b.month - 1) / 3 - (a.month - 1) / 3;
    case DatePart::kMonth:
      return (b.year - a.year) * 12 + b.month - a.month;
    case DatePart::kWeek: {
      // Day 0 (1900-01-01) was a Monday: shifting by one day puts each Sunday on a multiple of 7.
      int64_t da = FloorDiv(from, kTicksPerDay), db = FloorDiv(to, kTicksPerDay);
      return FloorDiv(db + 1, 7) - FloorDiv(da + 1, 7);
    }
    case DatePart::kMillisecond:
      return (to - from) * 10 / 3;
    default: {
      int64_t unit = FixedTicks(part);
      return FloorDiv(to, unit) - FloorDiv(from, unit);
    }
  }
}

namespace {

thread_local const DateOrder* current_date_order = nullptr;

}  // namespace

std::optional<DateOrder> ParseDateOrder(std::string_view text) {
  static constexpr std::pair<std::string_view, DateOrder> kOrders[] = {
      {"MDY", DateOrder::kMdy}, {"DMY", DateOrder::kDmy}, {"YMD", DateOrder::kYmd},
      {"YDM", DateOrder::kYdm}, {"MYD", DateOrder::kMyd}, {"DYM", DateOrder::kDym}};
  for (const auto& [name, order] : kOrders)
    if (UpperAscii(text) == name) return order;
  return std::nullopt;
}

ScopedDateOrder::ScopedDateOrder(const DateOrder* order) : previous_(current_date_order) {
  current_date_order = order;
}
ScopedDateOrder::~ScopedDateOrder() {
  current_date_order = previous_;
}

namespace datetime {

int64_t MinTicks(bool small) {
  return small ? 0 : DateTimeTicks(1753, 1, 1);
}
int64_t MaxTicks(bool small) {
  return small ? DateTimeTicks(2079, 6, 6, 23, 59) : DateTimeTicks(9999, 12, 31, 23, 59, 59, 997);
}

int64_t RoundToMinute(int64_t ticks) {
  const int64_t minute = 60 * kTicksPerSecond;
  return FloorDiv(ticks + minute / 2, minute) * minute;
}

namespace {

struct Token {
  enum Kind { kNumber, kWord, kSep } kind;
  std::string text;
};

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t j = i + 1;
    if (std::isdigit(c)) {
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({Token::kNumber, std::string(s.substr(i, j - i))});
    } else if (std::isalpha(c)) {
      while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({Token::kWord, LowerAscii(s.substr(i, j - i))});
    } else if (c == ' ' || c == '\t') {
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t')) ++j;
      out.push_back({Token::kSep, " "});
    } else {
      out.push_back({Token::kSep, std::string(1, static_cast<char>(c))});
    }
    i = j;
  }
  return out;
}

int MonthFromWord(const std::string& w) {
  for (size_t m = 0; m < kMonthNames.size(); ++m) {
    std::string full = kMonthNames[m];
    if (w == full || (w.size() == 3 && full.compare(0, 3, w) == 0)) return static_cast<int>(m) + 1;
  }
  return 0;
}

int Year(const std::string& digits) {
  int y = std::stoi(digits);
  if (digits.size() <= 2) y += y < 50 ? 2000 : 1900;  // two digit year cutoff 2049
  return y;
}

struct Fields {
  int year = 1900, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsNum(const Token& t, size_t max_len = 9) {
  return t.kind == Token::kNumber && t.text.size() <= max_len;
}

// Time: h[:mi[:ss[.fff|:fff]]][ ][AM|PM], starting at tokens[i]; consumes to the end.
bool ParseTime(const std::vector<Token>& t, size_t i, Fields* f) {
  std::vector<std::string> parts;
  std::string fraction;
  bool colon_fraction = false;
  if (i >= t.size() || !IsNum(t[i], 2)) return false;
  parts.push_back(t[i++].text);
  while (i + 1 < t.size() && t[i].kind == Token::kSep && t[i].text == ":" && IsNum(t[i + 1], 3)) {
    if (parts.size() == 3) {
      fraction = t[i + 1].text;
      colon_fraction = true;
      i += 2;
      break;
    }
    if (t[i + 1].text.size() > 2) return false;
    parts.push_back(t[i + 1].text);
    i += 2;
  }
  if (parts.size() == 3 && fraction.empty() && i < t.size() && t[i].text == ".") {
    if (i + 1 < t.size() && t[i + 1].kind == Token::kNumber) {
      fraction = t[i + 1].text;
      i += 2;
    } else {
      ++i;
    }
    if (fraction.size() > 3) return false;
  }
  if (i < t.size() && t[i].kind == Token::kSep && t[i].text == " ") ++i;
  int ampm = 0;
  if (i < t.size() && t[i].kind == Token::kWord) {
    if (t[i].text == "am")
      ampm = 1;
    else if (t[i].text == "pm")
      ampm = 2;
    else
      return false;
    ++i;
  }
  if (i != t.size()) return false;
  if (parts.size() == 1 && ampm == 0) return false;
  f->hour = std::stoi(parts[0]);
  f->minute = parts.size() > 1 ? std::stoi(parts[1]) : 0;
  f->second = parts.size() > 2 ? std::stoi(parts[2]) : 0;
  if (!fraction.empty()) {
    f->millisecond = std::stoi(fraction);
    if (!colon_fraction) {
      for (size_t k = fraction.size(); k < 3; ++k) f->millisecond *= 10;
    }
  }
  if (ampm != 0) {
    if (f->hour > 12) return false;
    if (f->hour == 12) f->hour = 0;
    if (ampm == 2) f->hour += 12;
  }
  return f->hour <= 23 && f->minute <= 59 && f->second <= 59 && f->millisecond <= 999;
}

// The order of a date of three numbers: CONVERT's style, or the session's without one.
DateOrder OrderOf(int style) {
  switch (style) {
    case 0:
      return current_date_order ? *current_date_order : DateOrder::kMdy;
    case 3:
    case 4:
    case 5:
    case 103:
    case 104:
    case 105:
      return DateOrder::kDmy;
    default:
      return DateOrder::kMdy;
  }
}

// The date part: tokens [0, end). Returns false for text that is not a date.
bool ParseDate(const std::vector<Token>& t, size_t end, int style, Fields* f) {
  std::vector<const Token*> nums;
  std::vector<const Token*> words;
  std::vector<char> order;  // 'n' number, 'w' word, in order of appearance
  for (size_t i = 0; i < end; ++i) {
    if (t[i].kind == Token::kNumber) {
      nums.push_back(&t[i]);
      order.push_back('n');
    } else if (t[i].kind == Token::kWord) {
      words.push_back(&t[i]);
      order.push_back('w');
    } else if (t[i].text != "/" && t[i].text != "-" && t[i].text != "." && t[i].text != " " &&
               t[i].text != ",") {
      return false;
    }
  }
  if (words.size() > 1) return false;
  if (words.size() == 1) {
    f->month = MonthFromWord(words[0]->text);
    if (f->month == 0 || nums.empty() || nums.size() > 2) return false;
    if (nums.size() == 1) {
      if (nums[0]->text.size() != 4) return false;
      f->year = std::stoi(nums[0]->text);
      f->day = 1;
      return true;
    }
    // "yyyy Mon dd" when the first number is four digits long; else day before year.
    if (nums[0]->text.size() == 4) {
      f->year = std::stoi(nums[0]->text);
      f->day = std::stoi(nums[1]->text);
      return nums[1]->text.size() <= 2;
    }
    if (nums[0]->text.size() > 2 || nums[1]->text.size() > 4 || nums[1]->text.size() == 3) {
      return false;
    }
    f->day = std::stoi(nums[0]->text);
    f->year = Year(nums[1]->text);
    return true;
  }
  if (nums.size() == 1) {
    const std::string& d = nums[0]->text;
    if (end != 1) return false;
    if (d.size() == 8) {
      f->year = std::stoi(d.substr(0, 4));
      f->month = std::stoi(d.substr(4, 2));
      f->day = std::stoi(d.substr(6, 2));
      return true;
    }
    if (d.size() == 6) {
      f->year = Year(d.substr(0, 2));
      f->month = std::stoi(d.substr(2, 2));
      f->day = std::stoi(d.substr(4, 2));
      return true;
    }
    if (d.size() == 4) {
      f->year = std::stoi(d);
      return true;
    }
    return false;
  }
  if (nums.size() != 3 || end != 5) return false;
  if (t[1].text != t[3].text || t[1].kind != Token::kSep || t[1].text == " ") return false;
  const DateOrder date_order = OrderOf(style);
  const std::string* n[3] = {&nums[0]->text, &nums[1]->text, &nums[2]->text};
  if (n[0]->size() == 4) {
    // yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd (yyyy-dd-mm under ydm).
    if (n[1]->size() > 2 || n[2]->size() > 2) return false;
    const bool ydm = date_order == DateOrder::kYdm;
    f->year = std::stoi(*n[0]);
    f->month = std::stoi(ydm ? *n[2] : *n[1]);
    f->day = std::stoi(ydm ? *n[1] : *n[2]);
    return true;
  }
  // Where the order puts the month, the day and the year among the three numbers.
  int m = 0, d = 1, y = 2;
  switch (date_order) {
    case DateOrder::kMdy:
      break;
    case DateOrder::kDmy:
      m = 1, d = 0, y = 2;
      break;
    case DateOrder::kYmd:
      m = 1, d = 2, y = 0;
      break;
    case DateOrder::kYdm:
      m = 2, d = 1, y = 0;
      break;
    case DateOrder::kMyd:
      m = 0, d = 2, y = 1;
      break;
    case DateOrder::kDym:
      m = 2, d = 0, y = 1;
      break;
  }
  if (n[m]->size() > 2 || n[d]->size() > 2 || (n[y]->size() != 4 && n[y]->size() > 2)) return false;
  f->month = std::stoi(*n[m]);
  f->day = std::stoi(*n[d]);
  f->year = Year(*n[y]);
  return true;
}

}  // namespace

namespace {

// The value the fields name, or kOutOfRange.
Parsed FromFields(const Fields& f) {
  Parsed out;
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month) ||
      f.year < 1753 || f.year > 9999) {
    out.status = ParseStatus::kOutOfRange;
    return out;
  }
  out.status = ParseStatus::kOk;
  out.ticks = DateTimeTicks(f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond);
  return out;
}

// The digits s[at, at + n) as a number; false when any is not a digit.
bool Digits(std::string_view s, size_t at, size_t n, int* v) {
  int r = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    r = r * 10 + (s[i] - '0');
  }
  *v = r;
  return true;
}

// The form values are most often written in, 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mi:ss', read
// without tokenizing. False for anything else (including a time out of range), which the general
// reading then handles, to the same result where this one succeeds.
bool ParseCanonical(std::string_view s, Fields* f) {
  if (s.size() != 10 && s.size() != 19) return false;
  if (s[4] != '-' || s[7] != '-') return false;
  if (!Digits(s, 0, 4, &f->year) || !Digits(s, 5, 2, &f->month) || !Digits(s, 8, 2, &f->day))
    return false;
  if (s.size() == 10) return true;
  if (s[10] != ' ' || s[13] != ':' || s[16] != ':') return false;
  if (!Digits(s, 11, 2, &f->hour) || !Digits(s, 14, 2, &f->minute) || !Digits(s, 17, 2, &f->second))
    return false;
  return f->hour <= 23 && f->minute <= 59 && f->second <= 59;
}

}  // namespace

Parsed Parse(std::string_view s, int style) {
  Parsed out;
  Fields canonical;
  if (OrderOf(style) != DateOrder::kYdm && ParseCanonical(s, &canonical))
    return FromFields(canonical);
  std::vector<Token> t = Tokenize(s);
  while (!t.empty() && t.back().text == " ") t.pop_back();
  size_t first = 0;
  while (first < t.size() && t[first].text == " ") ++first;
  t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(first));
  Fields f;
  if (!t.empty()) {
    // The time starts at the number before the first ':' or, without one, at a number followed
    // by AM/PM; an ISO 'T' separates date and time.
    size_t time_at = t.size();
    for (size_t i = 1; i < t.size(); ++i) {
      if (t[i].text == ":" && t[i - 1].kind == Token::kNumber) {
        time_at = i - 1;
        break;
      }
    }
    if (time_at == t.size()) {
      for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == Token::kWord && (t[i].text == "am" || t[i].text == "pm") && i > 0) {
          time_at = t[i - 1].kind == Token::kNumber ? i - 1 : i >= 2 ? i - 2 : i;
          break;
        }
      }
    }
    size_t date_end = time_at;
    if (time_at < t.size()) {
      if (!ParseTime(t, time_at, &f)) return out;
      // A blank, or the ISO 'T' (a one-letter word to the tokenizer), separates date and time.
      if (date_end > 0 && (t[date_end - 1].text == " " || t[date_end - 1].text == "t")) --date_end;
    }
    if (date_end > 0 && !ParseDate(t, date_end, style, &f)) return out;
  }
  return FromFields(f);
}

namespace {

std::string Pad(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

std::string Clock12(const DateTimeParts& p, bool with_seconds) {
  int h = p.hour % 12 == 0 ? 12 : p.hour % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%2d:%02d", h, p.minute);
  std::string out = buf;
  if (with_seconds) out += ":" + Pad(p.second, 2) + ":" + Pad(p.millisecond, 3);
  return out + (p.hour < 12 ? "AM" : "PM");
}

}  // namespace

std::string Format(int64_t ticks, bool small, int style) {
  DateTimeParts p = SplitDateTime(ticks);
  if (small) p.second = p.millisecond = 0;
  bool century = style >= 100;
  std::string yy = century ? Pad(p.year, 4) : Pad(p.year % 100, 2);
  std::string mm = Pad(p.month, 2), dd = Pad(p.day, 2);
  std::string mon = kMonthAbbrev[static_cast<size_t>(p.month - 1)];
  std::string hms = Pad(p.hour, 2) + ":" + Pad(p.minute, 2) + ":" + Pad(p.second, 2);
  std::string day_pad = (p.day < 10 ? " " : "") + std::to_string(p.day);
  switch (style) {
    case 1:
    case 101:
      return mm + "/" + dd + "/" + yy;
    case 2:
    case 102:
      return yy + "." + mm + "." + dd;
    case 3:
    case 103:
      return dd + "/" + mm + "/" + yy;
    case 4:
    case 104:
      return dd + "." + mm + "." + yy;
    case 5:
    case 105:
      return dd + "-" + mm + "-" + yy;
    case 6:
    case 106:
      return dd + " " + mon + " " + yy;
    case 7:
    case 107:
      return mon + " " + dd + ", " + yy;
    case 8:
    case 108:
      return hms;
    case 9:
    case 109:
      return mon + " " + day_pad + " " + Pad(p.year, 4) + " " + Clock12(p, true);
    case 10:
    case 110:
      return mm + "-" + dd + "-" + yy;
    case 11:
    case 111:
      return yy + "/" + mm + "/" + dd;
    case 12:
    case 112:
      return yy + mm + dd;
    case 13:
    case 113:
      return dd + " " + mon + " " + Pad(p.year, 4) + " " + hms + ":" + Pad(p.millisecond, 3);
    case 14:
    case 114:
      return hms + ":" + Pad(p.millisecond, 3);
    case 20:
    case 120:
      return Pad(p.year, 4) + "-" + mm + "-" + dd + " " + hms;
    case 21:
    case 25:
    case 121:
      return Pad(p.year, 4) + "-" + mm + "-" + dd + " " + hms + "." + Pad(p.millisecond, 3);
    case 126:
    case 127: {
      std::string out = Pad(p.year, 4) + "-" + mm + "-" + dd + "T" + hms;
      if (p.millisecond != 0) out += "." + Pad(p.millisecond, 3);
      return out;
    }
    default:
      return mon + " " + day_pad + " " + Pad(p.year, 4) + " " + Clock12(p, false);
  }
}

}  // namespace datetime
}  // namespace engine
