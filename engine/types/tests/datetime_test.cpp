#include <gtest/gtest.h>

#include "engine/types/tests/test_util.h"

namespace engine {
namespace {

using testing::Cast;
using testing::DateTimeOf;
using testing::ExpectSqlError;
using testing::Text;

TEST(DateTimeTicks, RoundsMillisecondsToThreeHundredthsOfASecond) {
  // Milliseconds as written -> milliseconds as stored.
  const std::pair<int, int> cases[] = {{0, 0},     {1, 0},     {2, 3},     {3, 3},  {4, 3},
                                       {5, 7},     {6, 7},     {8, 7},     {9, 10}, {10, 10},
                                       {996, 997}, {998, 997}, {999, 1000}};
  for (const auto& [written, stored] : cases) {
    int64_t ticks = DateTimeTicks(2024, 1, 31, 0, 0, 0, written);
    DateTimeParts p = SplitDateTime(ticks);
    EXPECT_EQ(p.second * 1000 + p.millisecond, stored) << written;
  }
}

TEST(DateTimeTicks, SplitsBackIntoCalendarParts) {
  EXPECT_EQ(DateTimeTicks(1900, 1, 1), 0);
  EXPECT_EQ(DateTimeTicks(1900, 1, 2), kTicksPerDay);
  EXPECT_EQ(DateTimeTicks(1899, 12, 31), -kTicksPerDay);
  struct Case {
    int y, mo, d, h, mi, s, ms, doy, weekday;
  };
  const Case cases[] = {
      {1900, 1, 1, 0, 0, 0, 0, 1, 2},         // a Monday
      {2024, 2, 29, 23, 59, 59, 997, 60, 5},  // leap day, a Thursday
      {1753, 1, 1, 0, 0, 0, 0, 1, 2},        {9999, 12, 31, 23, 59, 59, 997, 365, 6},
      {2000, 12, 31, 12, 0, 0, 3, 366, 1},  // a Sunday
  };
  for (const auto& c : cases) {
    DateTimeParts p = SplitDateTime(DateTimeTicks(c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms));
    EXPECT_EQ(p.year, c.y);
    EXPECT_EQ(p.month, c.mo);
    EXPECT_EQ(p.day, c.d);
    EXPECT_EQ(p.hour, c.h);
    EXPECT_EQ(p.minute, c.mi);
    EXPECT_EQ(p.second, c.s);
    EXPECT_EQ(p.millisecond, c.ms);
    EXPECT_EQ(p.day_of_year, c.doy) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(p.weekday, c.weekday) << c.y << "-" << c.mo << "-" << c.d;
  }
}

TEST(TextToDateTime, AcceptsTheCommonForms) {
  const std::pair<const char*, int64_t> cases[] = {
      {"2024-01-31", DateTimeTicks(2024, 1, 31)},
      {"2024-01-31 13:45", DateTimeTicks(2024, 1, 31, 13, 45)},
      {" 2024-01-31 13:45:10 ", DateTimeTicks(2024, 1, 31, 13, 45, 10)},
      {"2024-01-31 13:45:10", DateTimeTicks(2024, 1, 31, 13, 45, 10)},
      {"2024-02-29 23:59:59", DateTimeTicks(2024, 2, 29, 23, 59, 59)},
      {"1753-01-01 00:00:00", DateTimeTicks(1753, 1, 1)},
      {"2024-01-31 13:45:10.123", DateTimeTicks(2024, 1, 31, 13, 45, 10, 123)},
      {"2024-01-31 13:45:10.5", DateTimeTicks(2024, 1, 31, 13, 45, 10, 500)},
      {"2024-01-31T13:45:10.997", DateTimeTicks(2024, 1, 31, 13, 45, 10, 997)},
      {"20240131", DateTimeTicks(2024, 1, 31)},
      {"20240131 08:00", DateTimeTicks(2024, 1, 31, 8)},
      {"01/31/2024", DateTimeTicks(2024, 1, 31)},
      {"1/2/2024 1:05PM", DateTimeTicks(2024, 1, 2, 13, 5)},
      {"01/31/24", DateTimeTicks(2024, 1, 31)},
      {"01/31/50", DateTimeTicks(1950, 1, 31)},
      {"2024/01/31", DateTimeTicks(2024, 1, 31)},
      {"2024.01.31", DateTimeTicks(2024, 1, 31)},
      {"Jan 31 2024 1:45PM", DateTimeTicks(2024, 1, 31, 13, 45)},
      {"Jan  1 2024 12:00AM", DateTimeTicks(2024, 1, 1)},
      {"jan 1 2024 12:30pm", DateTimeTicks(2024, 1, 1, 12, 30)},
      {"31 January 2024", DateTimeTicks(2024, 1, 31)},
      {"January 31, 2024", DateTimeTicks(2024, 1, 31)},
      {"13:45", DateTimeTicks(1900, 1, 1, 13, 45)},
      {"", 0},
  };
  for (const auto& [text, ticks] : cases) {
    EXPECT_EQ(DateTimeOf(text), Value::DateTime(ticks)) << "'" << text << "'";
  }
  // Day-first styles of CONVERT.
  EXPECT_EQ(Cast(Text("31/01/2024"), SqlType::DateTime(), 103),
            Value::DateTime(DateTimeTicks(2024, 1, 31)));
  EXPECT_EQ(Cast(Text("31.01.2024"), SqlType::DateTime(), 104),
            Value::DateTime(DateTimeTicks(2024, 1, 31)));
  // Year first reads the same in every style.
  EXPECT_EQ(Cast(Text("2024-01-31 13:45:10"), SqlType::DateTime(), 103),
            Value::DateTime(DateTimeTicks(2024, 1, 31, 13, 45, 10)));
}

TEST(TextToDateTime, RejectsMalformedAndOutOfRangeText) {
  const std::string malformed =
      "Conversion failed when converting date and/or time from character string.";
  for (const char* text :
       {"abc", "2024-01-31 25:00", "2024-01-31 13:60", "2024-01-31x", "13:45:10.1234", "2024-01",
        "1/2", "Foo 1 2024", "13PM", "2024-01-31 24:00:00", "2024-01-31 13:45:60",
        "2024-01-31 13:4x:10", "2024-01-3x", "2024-01-31+13:45:10"}) {
    ExpectSqlError([&] { DateTimeOf(text); }, 241, malformed);
  }
  const std::string out_of_range =
      "The conversion of a varchar data type to a datetime data type resulted in an out-of-range "
      "value.";
  for (const char* text : {"2023-02-29", "2024-13-01", "2024-04-31", "1752-12-31", "00/01/2024",
                           "2023-02-29 10:00:00", "2024-00-10 10:00:00", "0000-01-01"}) {
    ExpectSqlError([&] { DateTimeOf(text); }, 242, out_of_range);
  }
  ExpectSqlError(
      [] { ConvertValue(Text("2080-01-01"), SqlType::Of(TypeId::kSmallDateTime)); }, 242,
      "The conversion of a varchar data type to a smalldatetime data type resulted in an "
      "out-of-range value.");
}

TEST(SmallDateTime, RoundsToTheNearestMinute) {
  SqlType small = SqlType::Of(TypeId::kSmallDateTime);
  const std::pair<const char*, int64_t> cases[] = {
      {"2024-01-31 13:45:29.998", DateTimeTicks(2024, 1, 31, 13, 45)},
      {"2024-01-31 13:45:29.999", DateTimeTicks(2024, 1, 31, 13, 46)},
      {"2024-01-31 23:59:30", DateTimeTicks(2024, 2, 1)},
  };
  for (const auto& [text, ticks] : cases) {
    EXPECT_EQ(ConvertValue(Text(text), small), Value::DateTime(ticks, TypeId::kSmallDateTime))
        << text;
  }
  ExpectSqlError(
      [] { ConvertValue(DateTimeOf("1899-12-31"), SqlType::Of(TypeId::kSmallDateTime)); }, 242,
      "The conversion of a datetime data type to a smalldatetime data type resulted in "
      "an out-of-range value.");
}

TEST(DateTimeToText, PrintsConvertStyles) {
  Value v = DateTimeOf("2024-01-05 13:04:09.997");
  SqlType t = SqlType::VarChar(40);
  const std::pair<int, const char*> cases[] = {
      {0, "Jan  5 2024  1:04PM"},
      {100, "Jan  5 2024  1:04PM"},
      {101, "01/05/2024"},
      {1, "01/05/24"},
      {102, "2024.01.05"},
      {103, "05/01/2024"},
      {104, "05.01.2024"},
      {105, "05-01-2024"},
      {106, "05 Jan 2024"},
      {107, "Jan 05, 2024"},
      {108, "13:04:09"},
      {109, "Jan  5 2024  1:04:09:997PM"},
      {110, "01-05-2024"},
      {111, "2024/01/05"},
      {112, "20240105"},
      {113, "05 Jan 2024 13:04:09:997"},
      {114, "13:04:09:997"},
      {120, "2024-01-05 13:04:09"},
      {121, "2024-01-05 13:04:09.997"},
      {126, "2024-01-05T13:04:09.997"},
  };
  for (const auto& [style, expected] : cases) {
    EXPECT_EQ(Cast(v, t, style).str(), expected) << "style " << style;
  }
  EXPECT_EQ(Cast(DateTimeOf("2024-01-31 00:00"), t, 0).str(), "Jan 31 2024 12:00AM");
  EXPECT_EQ(Cast(DateTimeOf("2024-01-31"), t, 126).str(), "2024-01-31T00:00:00");
  // Truncating to a short type is how callers take the date alone.
  EXPECT_EQ(Cast(v, SqlType::VarChar(10), 120).str(), "2024-01-05");
  // Every style reads back to the same moment when it carries one.
  for (int style : {0, 9, 13, 20, 21, 100, 109, 113, 120, 121, 126}) {
    Value text = Cast(DateTimeOf("2024-01-05 13:04:00"), t, style);
    EXPECT_EQ(ConvertValue(text, SqlType::DateTime()), DateTimeOf("2024-01-05 13:04:00"))
        << text.str();
  }
}

TEST(DateTimeFromNumbers, NumbersAreDaysSince1900) {
  EXPECT_EQ(ConvertValue(Value::Int(1), SqlType::DateTime()), DateTimeOf("1900-01-02"));
  EXPECT_EQ(ConvertValue(Value::Int(-1), SqlType::DateTime()), DateTimeOf("1899-12-31"));
  EXPECT_EQ(ConvertValue(Value::Float(1.5), SqlType::DateTime()), DateTimeOf("1900-01-02 12:00"));
  EXPECT_EQ(ConvertValue(NumericLiteral("0.25"), SqlType::DateTime()),
            DateTimeOf("1900-01-01 06:00"));
  EXPECT_EQ(Cast(DateTimeOf("1900-01-02 18:00"), SqlType::Float()), Value::Float(1.75));
  EXPECT_EQ(Cast(DateTimeOf("1900-01-02 18:00"), SqlType::Decimal(10, 2)),
            testing::Dec("1.75", 10, 2));
  ExpectSqlError([] { ConvertValue(Value::Int(3000000), SqlType::DateTime()); }, 8115,
                 "Arithmetic overflow error converting expression to data type datetime.");
}

TEST(DatePartNames, EveryNameAndAbbreviationInAnyCase) {
  const std::pair<const char*, DatePart> cases[] = {
      {"year", DatePart::kYear},       {"YY", DatePart::kYear},
      {"Yyyy", DatePart::kYear},       {"quarter", DatePart::kQuarter},
      {"qq", DatePart::kQuarter},      {"q", DatePart::kQuarter},
      {"Month", DatePart::kMonth},     {"mm", DatePart::kMonth},
      {"m", DatePart::kMonth},         {"dayofyear", DatePart::kDayOfYear},
      {"dy", DatePart::kDayOfYear},    {"y", DatePart::kDayOfYear},
      {"day", DatePart::kDay},         {"dd", DatePart::kDay},
      {"D", DatePart::kDay},           {"week", DatePart::kWeek},
      {"wk", DatePart::kWeek},         {"ww", DatePart::kWeek},
      {"weekday", DatePart::kWeekday}, {"dw", DatePart::kWeekday},
      {"w", DatePart::kWeekday},       {"hour", DatePart::kHour},
      {"hh", DatePart::kHour},         {"minute", DatePart::kMinute},
      {"mi", DatePart::kMinute},       {"n", DatePart::kMinute},
      {"second", DatePart::kSecond},   {"ss", DatePart::kSecond},
      {"s", DatePart::kSecond},        {"millisecond", DatePart::kMillisecond},
      {"MS", DatePart::kMillisecond},
  };
  for (const auto& [text, part] : cases) {
    std::optional<DatePart> parsed = ParseDatePart(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, part) << text;
  }
  for (const char* text : {"", "fortnight", "years", "yyy", "hours", "mss"}) {
    EXPECT_FALSE(ParseDatePart(text).has_value()) << text;
  }
}

TEST(DateAdd, ClampsTheDayAndKeepsTheTimeAcrossMonthEndsAndLeapDays) {
  struct Case {
    DatePart part;
    int64_t n;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {DatePart::kMonth, 1, "2024-01-31 10:30", "2024-02-29 10:30"},
      {DatePart::kMonth, -13, "2025-03-29", "2024-02-29"},
      {DatePart::kMonth, 1, "2023-12-15 23:59:59.997", "2024-01-15 23:59:59.997"},
      {DatePart::kMonth, -1, "1900-01-31 06:00", "1899-12-31 06:00"},
      {DatePart::kMonth, 1, "1899-12-31 12:00", "1900-01-31 12:00"},
      {DatePart::kQuarter, -1, "2024-05-31", "2024-02-29"},
      {DatePart::kYear, -1, "2024-02-29", "2023-02-28"},
      {DatePart::kYear, 100, "2000-02-29", "2100-02-28"},
      // dayofyear and weekday add days, as day does.
      {DatePart::kDayOfYear, 1, "2023-12-31", "2024-01-01"},
      {DatePart::kWeekday, -1, "2024-03-01", "2024-02-29"},
      {DatePart::kWeek, -1, "2024-01-03", "2023-12-27"},
      {DatePart::kSecond, 1, "2023-12-31 23:59:59", "2024-01-01"},
  };
  for (const auto& c : cases) {
    int64_t r = DateAdd(c.part, c.n, DateTimeOf(c.from).ticks());
    EXPECT_EQ(r, DateTimeOf(c.to).ticks()) << c.from << " + " << c.n;
  }
}

TEST(DateAdd, LeavingDatetimesRangeRaises517) {
  const std::string message = "Adding a value to a 'datetime' column caused an overflow.";
  struct Case {
    DatePart part;
    int64_t n;
    const char* from;
  };
  const Case cases[] = {
      {DatePart::kDay, 1, "9999-12-31"},
      {DatePart::kYear, 1, "9999-01-01"},
      {DatePart::kMonth, -1, "1753-01-15"},
      {DatePart::kMillisecond, -2, "1753-01-01"},
      {DatePart::kHour, -1, "1753-01-01"},
      {DatePart::kMonth, 2147483647, "2024-01-01"},
      {DatePart::kYear, -2147483647, "2024-01-01"},
  };
  for (const auto& c : cases) {
    ExpectSqlError([&] { DateAdd(c.part, c.n, DateTimeOf(c.from).ticks()); }, 517, message);
  }
  // The last moments inside the range are reachable.
  EXPECT_EQ(DateAdd(DatePart::kMillisecond, 997, DateTimeOf("9999-12-31 23:59:59").ticks()),
            DateTimeOf("9999-12-31 23:59:59.997").ticks());
  EXPECT_EQ(DateAdd(DatePart::kDay, -1, DateTimeOf("1753-01-02").ticks()),
            DateTimeOf("1753-01-01").ticks());
}

TEST(DateDiff, CountsBoundariesForwardBackwardAndAcrossYearsAndDay0) {
  struct Case {
    DatePart part;
    const char* from;
    const char* to;
    int64_t expected;
  };
  const Case cases[] = {
      // Weeks start on Sunday, whatever the year.
      {DatePart::kWeek, "2023-12-30", "2023-12-31", 1},  // Saturday -> Sunday
      {DatePart::kWeek, "2023-12-31", "2024-01-06", 0},  // Sunday -> Saturday
      {DatePart::kWeek, "2024-12-28", "2025-01-05", 2},
      {DatePart::kWeek, "2024-01-07", "2024-01-06", -1},
      {DatePart::kWeek, "1899-12-30", "1899-12-31", 1},  // before day 0 (1900-01-01)
      {DatePart::kYear, "2024-01-01", "2023-12-31", -1},
      {DatePart::kQuarter, "2024-03-31", "2024-04-01", 1},
      {DatePart::kQuarter, "2024-01-01", "2023-12-31", -1},
      {DatePart::kMonth, "2024-03-01", "2024-02-29", -1},
      {DatePart::kDay, "1899-12-31 23:00", "1900-01-01 01:00", 1},
      {DatePart::kDayOfYear, "2024-01-01", "2023-01-01", -365},
      {DatePart::kDay, "1753-01-01", "9999-12-31", 3012153},
      {DatePart::kHour, "1899-12-31 23:59", "1900-01-01 00:00", 1},
      {DatePart::kHour, "2024-03-05 11:00", "2024-03-05 10:59", -1},
      {DatePart::kMinute, "2024-03-05 10:00:59.997", "2024-03-05 10:00", 0},
      {DatePart::kSecond, "2024-03-05 10:00:00.997", "2024-03-05 10:00:01", 1},
      {DatePart::kMillisecond, "2024-03-05 10:00", "2024-03-05 10:00:00.003", 3},
      {DatePart::kMillisecond, "2024-03-05 10:00:01", "2024-03-05 10:00", -1000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateDiff(c.part, DateTimeOf(c.from).ticks(), DateTimeOf(c.to).ticks()), c.expected)
        << c.from << " .. " << c.to;
  }
}

TEST(DateName, MonthAndWeekdayByNameOtherPartsAsNumbers) {
  int64_t t = DateTimeOf("2024-02-29 13:05:09.997").ticks();  // a Thursday
  EXPECT_EQ(DateNameOf(DatePart::kMonth, t), "February");
  EXPECT_EQ(DateNameOf(DatePart::kWeekday, t), "Thursday");
  EXPECT_EQ(DateNameOf(DatePart::kDayOfYear, t), "60");
  EXPECT_EQ(DateNameOf(DatePart::kMillisecond, t), "997");
  EXPECT_EQ(DateNameOf(DatePart::kWeekday, DateTimeOf("2023-12-31").ticks()), "Sunday");
  EXPECT_EQ(DateNameOf(DatePart::kMonth, DateTimeOf("2023-12-31").ticks()), "December");
}

}  // namespace
}  // namespace engine
