#include <gtest/gtest.h>

#include "engine/types/tests/test_util.h"

namespace engine {
namespace {

using testing::Dec;
using testing::ExpectSqlError;
using testing::MoneyOf;
using testing::NText;
using testing::Text;

int Sign(std::optional<int> c) {
  return (*c > 0) - (*c < 0);
}

TEST(Compare, ConvertsByPrecedence) {
  struct Case {
    Value a, b;
    int expected;
  };
  const Case cases[] = {
      {Value::Int(1), Text("1"), 0},
      {Value::Int(10), Text(" 9 "), 1},
      {Text("10"), Text("9"), -1},  // as text
      {Value::Int(1), Dec("1.00", 5, 2), 0},
      {Dec("-0.5", 3, 1), Value::Int(0), -1},
      {Dec("12345678901234567890.5", 38, 1), Dec("12345678901234567890.49", 38, 2), 1},
      {MoneyOf("1.5"), Dec("1.5", 2, 1), 0},
      {Value::Float(0.5), Dec("0.5", 2, 1), 0},
      {Value::BigInt(INT64_MAX), Value::BigInt(INT64_MAX - 1), 1},
      {testing::DateTimeOf("2024-01-31"), Text("2024-02-01"), -1},
      {testing::DateTimeOf("1900-01-02"), Value::Int(1), 0},
      {Text("abc"), NText("ABC  "), 0},
      {BinaryLiteral("0x01"), BinaryLiteral("0x0100"), 0},
      {BinaryLiteral("0x01"), BinaryLiteral("0x02"), -1},
      {Value::Bit(true), Value::Int(1), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(Compare(c.a, c.b)), c.expected)
        << FormatForDisplay(c.a) << " vs " << FormatForDisplay(c.b);
  }
}

TEST(Compare, NullIsUnknownButSortsFirst) {
  EXPECT_FALSE(Compare(Value::Null(SqlType::Int()), Value::Int(1)).has_value());
  EXPECT_FALSE(Compare(Value(), Value()).has_value());
  EXPECT_LT(CompareForSort(Value::Null(SqlType::Int()), Value::Int(INT32_MIN)), 0);
  EXPECT_GT(CompareForSort(Value::Int(INT32_MIN), Value::Null(SqlType::Int())), 0);
  EXPECT_EQ(CompareForSort(Value::Null(SqlType::Int()), Value::Null(SqlType::Int())), 0);
}

TEST(Compare, ConversionErrorsAndIncompatibleTypes) {
  ExpectSqlError([] { Compare(Value::Int(1), Text("x")); }, 245,
                 "Conversion failed when converting the varchar value 'x' to data type int.");
  ExpectSqlError([] { ComparisonType(SqlType::Of(TypeId::kText), SqlType::VarChar(1)); }, 402,
                 "The data types text and varchar are incompatible in the equal to operator.");
  ExpectSqlError([] { ComparisonType(SqlType::Of(TypeId::kNText), SqlType::Of(TypeId::kNText)); },
                 402, "The data types ntext and ntext are incompatible in the equal to operator.");
  ExpectSqlError(
      [] { ComparisonType(SqlType::Int(), SqlType::Of(TypeId::kUniqueIdentifier)); }, 402,
      "The data types int and uniqueidentifier are incompatible in the equal to operator.");
  EXPECT_EQ(ComparisonType(SqlType::Int(), SqlType::VarChar(3)), SqlType::Int());
  EXPECT_EQ(ComparisonType(SqlType::DateTime(), SqlType::Int()), SqlType::DateTime());
}

TEST(Compare, UniqueIdentifiersSortByTheirLastGroupFirst) {
  SqlType g = SqlType::Of(TypeId::kUniqueIdentifier);
  // Ascending in the server's order: the node group decides before the first group does.
  const char* ascending[] = {
      "FFFFFFFF-FFFF-FFFF-FFFF-000000000000", "00000000-0000-0000-0001-000000000001",
      "00000000-0000-0000-0100-000000000001", "00000000-0000-0001-0100-000000000001",
      "00000000-0001-0001-0100-000000000001", "00000001-0001-0001-0100-000000000001",
      "00000000-0000-0000-0000-010000000001",
  };
  for (size_t i = 1; i < std::size(ascending); ++i) {
    Value a = ConvertValue(Text(ascending[i - 1]), g);
    Value b = ConvertValue(Text(ascending[i]), g);
    EXPECT_LT(CompareForSort(a, b), 0) << ascending[i - 1] << " < " << ascending[i];
  }
  EXPECT_EQ(*Compare(ConvertValue(Text("00000000-0000-0000-0000-00000000000a"), g),
                     Text("00000000-0000-0000-0000-00000000000A")),
            0);
}

class GroupKeyTest : public ::testing::Test {
 protected:
  static std::string Key(const Value& v) {
    std::string k;
    AppendGroupKey(v, &k);
    return k;
  }
  // Keys agree with CompareForSort for every pair.
  static void ExpectKeysMatchComparison(const std::vector<Value>& values) {
    for (const auto& a : values) {
      for (const auto& b : values) {
        EXPECT_EQ(Key(a) == Key(b), CompareForSort(a, b) == 0)
            << FormatForDisplay(a) << " vs " << FormatForDisplay(b);
      }
    }
  }
};

TEST_F(GroupKeyTest, TextKeysFollowTheCollation) {
  SqlType t = SqlType::VarChar(10);
  ExpectKeysMatchComparison({Value::String("ABC ", t), Value::String("abc", t),
                             Value::String("abd", t), Value::String("", t), Value::String("  ", t),
                             Value::String("é", t), Value::String("É", t), Value::String("e", t),
                             Value::String("ی", t), Value::String("ي", t), Value::Null(t)});
}

TEST_F(GroupKeyTest, NumberDateAndBinaryKeys) {
  ExpectKeysMatchComparison({Dec("1.50", 5, 2), Dec("1.5", 5, 2), Dec("-1.50", 5, 2),
                             Dec("0", 5, 2), Dec("15", 5, 2), Value::Null(SqlType::Decimal(5, 2))});
  ExpectKeysMatchComparison({Value::Float(0.0), Value::Float(-0.0), Value::Float(1e-300)});
  ExpectKeysMatchComparison({Value::Int(0), Value::Int(-1), Value::Null(SqlType::Int())});
  // Integers of every width group with the exact numbers of equal value.
  ExpectKeysMatchComparison(
      {Value::Integer(TypeId::kTinyInt, 7), Value::Integer(TypeId::kSmallInt, -7), Value::Int(7),
       Value::BigInt(-7), Dec("7.00", 5, 2), Dec("-7", 5, 0), Dec("0.00", 5, 2), Value::Int(0),
       Value::BigInt(INT64_MIN), Dec("-9223372036854775808", 38, 0), Value::BigInt(INT64_MAX),
       Dec("9223372036854775807.0", 38, 1), Value::Int(70)});
  SqlType vb{TypeId::kVarBinary, 10, 0, 0};
  ExpectKeysMatchComparison(
      {Value::Binary(std::string("\x01", 1), vb), Value::Binary(std::string("\x01\x00", 2), vb),
       Value::Binary(std::string("\x00\x01", 2), vb), Value::Binary("", vb), Value::Null(vb)});
  // Several columns: the parts of one key do not run into the next.
  std::string ab, a_b;
  AppendGroupKey(Text("ab"), &ab);
  AppendGroupKey(Text(""), &ab);
  AppendGroupKey(Text("a"), &a_b);
  AppendGroupKey(Text("b"), &a_b);
  EXPECT_NE(ab, a_b);
}

}  // namespace
}  // namespace engine
