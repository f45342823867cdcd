#include <gtest/gtest.h>

#include "engine/types/tests/test_util.h"

namespace engine {
namespace {

using testing::Dec;
using testing::ExpectSqlError;
using testing::MoneyOf;
using testing::NText;
using testing::Text;

struct ResultTypeCase {
  ArithOp op;
  SqlType a, b;
  const char* expected;
};

TEST(ArithmeticResultType, FollowsPrecisionAndScaleRules) {
  SqlType d52 = SqlType::Decimal(5, 2), d73 = SqlType::Decimal(7, 3);
  SqlType d3810 = SqlType::Decimal(38, 10), d2010 = SqlType::Decimal(20, 10);
  const ResultTypeCase cases[] = {
      {ArithOp::kAdd, d52, d73, "decimal(8,3)"},
      {ArithOp::kSub, d52, d73, "decimal(8,3)"},
      {ArithOp::kMul, d52, d73, "decimal(13,5)"},
      {ArithOp::kDiv, d52, d73, "decimal(16,10)"},
      {ArithOp::kMod, d52, d73, "decimal(6,3)"},
      {ArithOp::kDiv, SqlType::Int(), SqlType::Decimal(2, 1), "decimal(17,6)"},
      {ArithOp::kAdd, SqlType::Int(), SqlType::Decimal(2, 1), "decimal(12,1)"},
      {ArithOp::kMul, SqlType::Money(), SqlType::Decimal(5, 2), "decimal(25,6)"},
      // Capped at 38: the scale gives way to an integral part shorter than 32 digits...
      {ArithOp::kMul, d2010, d2010, "decimal(38,17)"},
      {ArithOp::kAdd, d3810, d3810, "decimal(38,9)"},
      // ...and drops to 6 when the integral part needs 32 digits or more.
      {ArithOp::kMul, d3810, d3810, "decimal(38,6)"},
      {ArithOp::kDiv, d3810, d3810, "decimal(38,6)"},
      {ArithOp::kAdd, SqlType::Int(), SqlType::Of(TypeId::kSmallInt), "int"},
      {ArithOp::kAdd, SqlType::Of(TypeId::kTinyInt), SqlType::Of(TypeId::kTinyInt), "tinyint"},
      {ArithOp::kAdd, SqlType::Bit(), SqlType::Int(), "int"},
      {ArithOp::kMul, SqlType::Money(), SqlType::Int(), "money"},
      {ArithOp::kAdd, SqlType::Of(TypeId::kReal), SqlType::Int(), "real"},
      {ArithOp::kAdd, SqlType::Of(TypeId::kReal), d52, "real"},
      {ArithOp::kAdd, SqlType::Int(), SqlType::VarChar(5), "int"},
      {ArithOp::kAdd, SqlType::VarChar(5), SqlType::VarChar(7), "varchar(12)"},
      {ArithOp::kAdd, SqlType::VarChar(5000), SqlType::VarChar(5000), "varchar(8000)"},
      {ArithOp::kAdd, SqlType::NVarChar(5), SqlType::VarChar(7), "nvarchar(12)"},
      {ArithOp::kAdd, SqlType::NVarChar(3000), SqlType::NVarChar(3000), "nvarchar(4000)"},
      {ArithOp::kAdd, SqlType::VarChar(SqlType::kMax), SqlType::VarChar(7), "varchar(max)"},
      {ArithOp::kAdd, SqlType::Null(), SqlType::Null(), "int"},
      {ArithOp::kAdd, SqlType::DateTime(), SqlType::Int(), "datetime"},
      {ArithOp::kBitAnd, SqlType::Bit(), SqlType::Bit(), "bit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArithmeticResultType(c.op, c.a, c.b).ToString(), c.expected)
        << c.a.ToString() << " op " << static_cast<int>(c.op) << " " << c.b.ToString();
  }
}

TEST(ArithmeticResultType, RefusesOperatorsThatDoNotApply) {
  auto invalid = [](ArithOp op, SqlType a, SqlType b, const std::string& message, int number) {
    ExpectSqlError([&] { ArithmeticResultType(op, a, b); }, number, message);
  };
  invalid(ArithOp::kAdd, SqlType::Bit(), SqlType::Bit(),
          "Operand data type bit is invalid for add operator.", 8117);
  invalid(ArithOp::kSub, SqlType::VarChar(1), SqlType::VarChar(1),
          "Operand data type varchar is invalid for subtract operator.", 8117);
  invalid(ArithOp::kMul, SqlType::DateTime(), SqlType::Int(),
          "Operand data type datetime is invalid for multiply operator.", 8117);
  invalid(ArithOp::kMod, SqlType::Float(), SqlType::Int(),
          "Operand data type float is invalid for modulo operator.", 8117);
  invalid(ArithOp::kBitAnd, SqlType::Int(), SqlType::Decimal(2, 1),
          "Operand data type numeric is invalid for boolean AND operator.", 8117);
  invalid(ArithOp::kAdd, SqlType::Of(TypeId::kText), SqlType::Of(TypeId::kText),
          "Operand data type text is invalid for add operator.", 8117);
  invalid(ArithOp::kAdd, SqlType::Of(TypeId::kText), SqlType::VarChar(1),
          "The data types text and varchar are incompatible in the add operator.", 402);
  invalid(ArithOp::kAdd, SqlType::Of(TypeId::kUniqueIdentifier), SqlType::Int(),
          "The data types uniqueidentifier and int are incompatible in the add operator.", 402);
}

TEST(Arithmetic, IntegersTruncateAndCheckTheirRange) {
  struct Case {
    ArithOp op;
    int64_t a, b, expected;
  };
  const Case cases[] = {
      {ArithOp::kDiv, 7, 2, 3},     {ArithOp::kDiv, -7, 2, -3},    {ArithOp::kMod, -7, 3, -1},
      {ArithOp::kMod, 7, -3, 1},    {ArithOp::kMul, -6, 7, -42},   {ArithOp::kBitAnd, 12, 10, 8},
      {ArithOp::kBitOr, 12, 3, 15}, {ArithOp::kBitXor, 12, 10, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Arithmetic(c.op, Value::Int(c.a), Value::Int(c.b)), Value::Int(c.expected))
        << c.a << " op " << static_cast<int>(c.op) << " " << c.b;
  }
  const std::string int_overflow =
      "Arithmetic overflow error converting expression to data type int.";
  ExpectSqlError([] { Arithmetic(ArithOp::kAdd, Value::Int(INT32_MAX), Value::Int(1)); }, 8115,
                 int_overflow);
  ExpectSqlError([] { Arithmetic(ArithOp::kDiv, Value::Int(INT32_MIN), Value::Int(-1)); }, 8115,
                 int_overflow);
  ExpectSqlError([] { Negate(Value::Int(INT32_MIN)); }, 8115, int_overflow);
  ExpectSqlError(
      [] {
        Arithmetic(ArithOp::kAdd, Value::Integer(TypeId::kTinyInt, 255),
                   Value::Integer(TypeId::kTinyInt, 1));
      },
      8115, "Arithmetic overflow error converting expression to data type tinyint.");
  EXPECT_EQ(Arithmetic(ArithOp::kMul, Value::BigInt(INT32_MAX), Value::Int(2)),
            Value::BigInt(2LL * INT32_MAX));
}

TEST(Arithmetic, DivisionByZeroInEveryFamily) {
  const std::pair<Value, Value> cases[] = {
      {Value::Int(1), Value::Int(0)},
      {Dec("1.5", 5, 1), Dec("0", 5, 1)},
      {MoneyOf("1"), MoneyOf("0")},
      {Value::Float(1), Value::Float(0)},
  };
  for (const auto& [a, b] : cases) {
    ExpectSqlError([&] { Arithmetic(ArithOp::kDiv, a, b); }, 8134,
                   "Divide by zero error encountered.");
  }
  ExpectSqlError([] { Arithmetic(ArithOp::kMod, Value::Int(1), Value::Int(0)); }, 8134,
                 "Divide by zero error encountered.");
}

TEST(Arithmetic, DecimalsComputeExactlyInTheResultType) {
  // 2 / 3.0 is decimal(17,6) and truncates.
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kDiv, Value::Int(2), NumericLiteral("3.0"))),
            "0.666666");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kDiv, NumericLiteral("1.0"), Value::Int(3))),
            "0.333333333333");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kDiv, NumericLiteral("-1.0"), Value::Int(8))),
            "-0.125000000000");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kMod, NumericLiteral("5.5"), Value::Int(2))),
            "1.5");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kMod, NumericLiteral("-5.5"), Value::Int(2))),
            "-1.5");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kSub, Dec("1.25", 5, 2), Dec("3.5", 4, 1))),
            "-2.25");
  // 38-digit operands: the product is exact before it is rounded to the capped scale.
  Value big = Dec("1234567890123456789012345678.1234567891", 38, 10);
  EXPECT_EQ(
      FormatForDisplay(Arithmetic(ArithOp::kMul, Dec("1.5", 38, 10), Dec("1.0000005", 38, 10))),
      "1.500001");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kAdd, big, Dec("0.0000000005", 38, 10))),
            "1234567890123456789012345678.123456790");
  ExpectSqlError([&] { Arithmetic(ArithOp::kMul, big, big); }, 8115,
                 "Arithmetic overflow error converting expression to data type numeric.");
}

TEST(Arithmetic, MoneyKeepsFourDecimals) {
  // Division truncates to four decimals before the next step.
  Value ratio = Arithmetic(ArithOp::kDiv, MoneyOf("100"), MoneyOf("339"));
  EXPECT_EQ(FormatForDisplay(ratio), "0.2949");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kMul, ratio, MoneyOf("10000"))), "2949.0000");
  EXPECT_EQ(FormatForDisplay(Arithmetic(ArithOp::kMul, MoneyOf("1.0001"), MoneyOf("1.0001"))),
            "1.0002");
  EXPECT_EQ(Arithmetic(ArithOp::kMul, MoneyOf("2.5"), Value::Int(3)), MoneyOf("7.5"));
  ExpectSqlError([] { Arithmetic(ArithOp::kMul, MoneyOf("900000000000000"), Value::Int(100)); },
                 8115, "Arithmetic overflow error converting expression to data type money.");
}

TEST(Arithmetic, TextOperandsFollowPrecedence) {
  EXPECT_EQ(Arithmetic(ArithOp::kAdd, Value::Int(1), Text("2")), Value::Int(3));
  EXPECT_EQ(Arithmetic(ArithOp::kAdd, Text("1"), Text("2")).str(), "12");
  ExpectSqlError([] { Arithmetic(ArithOp::kAdd, Text("a"), Value::Int(1)); }, 245,
                 "Conversion failed when converting the varchar value 'a' to data type int.");
  ExpectSqlError([] { Arithmetic(ArithOp::kAdd, Text("1.5"), Value::Int(1)); }, 245,
                 "Conversion failed when converting the varchar value '1.5' to data type int.");
  Value mixed = Arithmetic(ArithOp::kAdd, NText("x"), Text("y"));
  EXPECT_EQ(mixed.str(), "xy");
  EXPECT_EQ(mixed.type(), SqlType::NVarChar(2));
  Value null_sum = Arithmetic(ArithOp::kAdd, Value(), Text("x"));
  EXPECT_TRUE(null_sum.is_null());
  EXPECT_TRUE(null_sum.type().IsCharacter());
  EXPECT_TRUE(Arithmetic(ArithOp::kMul, Value::Null(SqlType::Int()), Value::Int(2)).is_null());
  // Persian text concatenates character by character, whatever its byte length.
  EXPECT_EQ(Arithmetic(ArithOp::kAdd, NText("سلام"), NText(" دنیا")).str(), "سلام دنیا");
  Value binary = Arithmetic(ArithOp::kAdd, BinaryLiteral("0x01"), BinaryLiteral("0x0203"));
  EXPECT_EQ(FormatForDisplay(binary), "0x010203");
}

TEST(Arithmetic, DateTimePlusNumberAddsDays) {
  Value when = testing::DateTimeOf("2024-01-31 13:45");
  EXPECT_EQ(Arithmetic(ArithOp::kAdd, when, Value::Int(1)),
            Value::DateTime(DateTimeTicks(2024, 2, 1, 13, 45)));
  EXPECT_EQ(Arithmetic(ArithOp::kAdd, Value::Int(1), when),
            Value::DateTime(DateTimeTicks(2024, 2, 1, 13, 45)));
  EXPECT_EQ(Arithmetic(ArithOp::kSub, when, NumericLiteral("1.5")),
            Value::DateTime(DateTimeTicks(2024, 1, 30, 1, 45)));
  EXPECT_EQ(Arithmetic(ArithOp::kSub, when, Value::Float(0.25)),
            Value::DateTime(DateTimeTicks(2024, 1, 31, 7, 45)));
  EXPECT_EQ(Arithmetic(ArithOp::kSub, when, testing::DateTimeOf("2024-01-01")),
            Value::DateTime(DateTimeTicks(1900, 1, 31, 13, 45)));
  EXPECT_EQ(Arithmetic(ArithOp::kAdd, when, Text("1900-01-03")),
            Value::DateTime(DateTimeTicks(2024, 2, 2, 13, 45)));
  ExpectSqlError(
      [] { Arithmetic(ArithOp::kAdd, testing::DateTimeOf("9999-12-31"), Value::Int(1)); }, 8115,
      "Arithmetic overflow error converting expression to data type datetime.");
}

TEST(Arithmetic, UnaryOperators) {
  EXPECT_EQ(Negate(Dec("1.50", 5, 2)), Dec("-1.50", 5, 2));
  EXPECT_EQ(Negate(MoneyOf("3")), MoneyOf("-3"));
  EXPECT_EQ(Negate(Value::Float(2)), Value::Float(-2));
  EXPECT_EQ(BitNot(Value::Integer(TypeId::kTinyInt, 5)), Value::Integer(TypeId::kTinyInt, 250));
  EXPECT_EQ(BitNot(Value::Int(0)), Value::Int(-1));
  EXPECT_EQ(BitNot(Value::Bit(true)), Value::Bit(false));
  EXPECT_TRUE(Negate(Value::Null(SqlType::Int())).is_null());
}

}  // namespace
}  // namespace engine
