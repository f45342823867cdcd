#include <gtest/gtest.h>

#include "engine/types/tests/test_util.h"

namespace engine {
namespace {

using testing::Dec;
using testing::MoneyOf;

TEST(FormatForDisplay, PrintsEachTypeAsTheShellShowsIt) {
  const std::pair<Value, const char*> cases[] = {
      {Value::Null(SqlType::Int()), "NULL"},
      {Value(), "NULL"},
      {Value::Int(-42), "-42"},
      {Value::BigInt(INT64_MIN), "-9223372036854775808"},
      {Value::Bit(true), "1"},
      {Dec("12.5", 10, 3), "12.500"},
      {Dec("-0.05", 4, 2), "-0.05"},
      {Dec("7", 5, 0), "7"},
      {Value::Decimal(-(static_cast<Int128>(10000000000000000000ULL) * 10000000000000000000ULL) + 1,
                      38, 0),
       "-99999999999999999999999999999999999999"},
      {MoneyOf("12.5"), "12.5000"},
      {MoneyOf("-0.0001"), "-0.0001"},
      {Value::Float(0.1), "0.1"},
      {Value::Float(1.0 / 3), "0.333333333333333"},
      {Value::Float(1e20), "1E+20"},
      {Value::Float(1.5e-7), "1.5E-7"},
      {Value::Float(123456789012345.0), "123456789012345"},
      {Value::Float(-2.5), "-2.5"},
      {Value::Real(0.1), "0.1"},
      {testing::DateTimeOf("2024-01-31 13:45:00"), "2024-01-31 13:45:00.000"},
      {testing::DateTimeOf("1753-01-01 00:00:00.003"), "1753-01-01 00:00:00.003"},
      {ConvertValue(testing::Text("2024-01-31 13:45:40"), SqlType::Of(TypeId::kSmallDateTime)),
       "2024-01-31 13:46:00"},
      {BinaryLiteral("0xabcdef01"), "0xABCDEF01"},
      {BinaryLiteral("0x"), "0x"},
      {testing::NText("سلام"), "سلام"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(FormatForDisplay(value), expected);
  }
}

TEST(FormatAsText, UsesTheDefaultConversionStyle) {
  EXPECT_EQ(FormatAsText(MoneyOf("12.345")), "12.35");
  EXPECT_EQ(FormatAsText(Value::Float(123456789)), "1.23457e+008");
  EXPECT_EQ(FormatAsText(Value::Float(1e-10)), "1e-010");
  EXPECT_EQ(FormatAsText(Dec("1.5", 5, 2)), "1.50");
  EXPECT_EQ(FormatAsText(testing::DateTimeOf("2024-01-31 13:45")), "Jan 31 2024  1:45PM");
  EXPECT_EQ(FormatAsText(Value::Bit(false)), "0");
  EXPECT_EQ(FormatAsText(testing::Text("abc")), "abc");
}

}  // namespace
}  // namespace engine
