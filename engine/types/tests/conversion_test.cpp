#include <gtest/gtest.h>

#include "engine/types/tests/test_util.h"

namespace engine {
namespace {

using testing::Cast;
using testing::Dec;
using testing::ExpectSqlError;
using testing::MoneyOf;
using testing::NText;
using testing::Text;

TEST(TextToInteger, AcceptsBlanksSignAndEmpty) {
  const std::pair<const char*, int64_t> cases[] = {{"  12 ", 12},
                                                   {"-5", -5},
                                                   {"+7", 7},
                                                   {"", 0},
                                                   {"   ", 0},
                                                   {"007", 7},
                                                   {"-2147483648", INT32_MIN}};
  for (const auto& [text, expected] : cases) {
    Value v = ConvertValue(Text(text), SqlType::Int());
    EXPECT_EQ(v, Value::Int(expected)) << "'" << text << "'";
  }
}

TEST(TextToInteger, RejectsNonIntegersWithTheServersTexts) {
  for (const char* text : {"a", "1.5", "1e3", "- 1", "+", "12a", "0x10"}) {
    ExpectSqlError([&] { ConvertValue(Text(text), SqlType::Int()); }, 245,
                   std::string("Conversion failed when converting the varchar value '") + text +
                       "' to data type int.");
  }
  ExpectSqlError([] { ConvertValue(NText("x"), SqlType::BigInt()); }, 245,
                 "Conversion failed when converting the nvarchar value 'x' to data type bigint.");
  ExpectSqlError([] { ConvertValue(Text("3000000000"), SqlType::Int()); }, 248,
                 "The conversion of the varchar value '3000000000' overflowed an int column.");
  ExpectSqlError([] { ConvertValue(Text("300"), SqlType::Of(TypeId::kTinyInt)); }, 244,
                 "The conversion of the varchar value '300' overflowed an INT1 column. Use a "
                 "larger integer column.");
  ExpectSqlError([] { ConvertValue(Text("99999999999999999999"), SqlType::BigInt()); }, 8114,
                 "Error converting data type varchar to bigint.");
}

TEST(TextToBit, AcceptsWordsAndNumbers) {
  EXPECT_EQ(ConvertValue(Text("TRUE"), SqlType::Bit()), Value::Bit(true));
  EXPECT_EQ(ConvertValue(Text("false"), SqlType::Bit()), Value::Bit(false));
  EXPECT_EQ(ConvertValue(Text("42"), SqlType::Bit()), Value::Bit(true));
  EXPECT_EQ(ConvertValue(Text("0"), SqlType::Bit()), Value::Bit(false));
  ExpectSqlError([] { ConvertValue(Text("yes"), SqlType::Bit()); }, 245,
                 "Conversion failed when converting the varchar value 'yes' to data type bit.");
}

TEST(TextToDecimal, RoundsHalfAwayFromZeroAndChecksDigits) {
  EXPECT_EQ(Dec(" 1.235 ", 5, 2), Value::Decimal(124, 5, 2));
  EXPECT_EQ(Dec("-1.235", 5, 2), Value::Decimal(-124, 5, 2));
  EXPECT_EQ(Dec("1.234", 5, 2), Value::Decimal(123, 5, 2));
  EXPECT_EQ(Dec("999.994", 5, 2), Value::Decimal(99999, 5, 2));
  EXPECT_EQ(Dec(".5", 3, 1), Value::Decimal(5, 3, 1));
  ExpectSqlError([] { Dec("999.995", 5, 2); }, 8115,
                 "Arithmetic overflow error converting varchar to data type numeric.");
  for (const char* bad : {"", "1e5", "abc", "1.2.3", "$1"}) {
    ExpectSqlError([&] { Dec(bad, 10, 2); }, 8114,
                   "Error converting data type varchar to numeric.");
  }
  ExpectSqlError([] { ConvertValue(NText("x"), SqlType::Decimal(5, 2)); }, 8114,
                 "Error converting data type nvarchar to numeric.");
}

TEST(TextToMoney, AcceptsCurrencyAndGrouping) {
  EXPECT_EQ(MoneyOf("$1,234.5"), Value::Money(12345000));
  EXPECT_EQ(MoneyOf(""), Value::Money(0));
  EXPECT_EQ(MoneyOf("-0.00005"), Value::Money(-1));
  ExpectSqlError([] { MoneyOf("abc"); }, 235,
                 "Cannot convert a char value to money. The char value has incorrect syntax.");
  ExpectSqlError([] { MoneyOf("1e3"); }, 235,
                 "Cannot convert a char value to money. The char value has incorrect syntax.");
}

TEST(TextToFloat, AcceptsExponentsAndEmpty) {
  EXPECT_EQ(ConvertValue(Text(" 1.5e3 "), SqlType::Float()), Value::Float(1500));
  EXPECT_EQ(ConvertValue(Text(""), SqlType::Float()), Value::Float(0));
  ExpectSqlError([] { ConvertValue(Text("1,5"), SqlType::Float()); }, 8114,
                 "Error converting data type varchar to float.");
}

TEST(NumberConversion, IntegersTruncateExceptFromMoney) {
  SqlType i = SqlType::Int();
  EXPECT_EQ(Cast(Dec("2.9", 5, 1), i), Value::Int(2));
  EXPECT_EQ(Cast(Dec("-2.9", 5, 1), i), Value::Int(-2));
  EXPECT_EQ(Cast(Value::Float(-7.99), i), Value::Int(-7));
  EXPECT_EQ(Cast(MoneyOf("2.5"), i), Value::Int(3));
  EXPECT_EQ(Cast(MoneyOf("-2.5"), i), Value::Int(-3));
  EXPECT_EQ(Cast(Dec("0.4", 3, 1), SqlType::Bit()), Value::Bit(true));
}

// An integer too large for a tinyint or smallint is 220, naming the value.
TEST(NumberConversion, IntegerOverflowOfSmallIntegersNamesTheValue) {
  ExpectSqlError([] { Cast(Value::Int(300), SqlType::Of(TypeId::kTinyInt)); }, 220,
                 "Arithmetic overflow error for data type tinyint, value = 300.");
  ExpectSqlError([] { Cast(Value::Int(-1), SqlType::Of(TypeId::kTinyInt)); }, 220,
                 "Arithmetic overflow error for data type tinyint, value = -1.");
  ExpectSqlError([] { Cast(Value::BigInt(-40000), SqlType::Of(TypeId::kSmallInt)); }, 220,
                 "Arithmetic overflow error for data type smallint, value = -40000.");
  EXPECT_EQ(Cast(Value::Int(255), SqlType::Of(TypeId::kTinyInt)),
            Value::Integer(TypeId::kTinyInt, 255));
}

TEST(NumberConversion, OverflowNamesTheSourceTheWayTheServerDoes) {
  ExpectSqlError([] { Cast(NumericLiteral("3000000000"), SqlType::Int()); }, 8115,
                 "Arithmetic overflow error converting expression to data type int.");
  ExpectSqlError([] { Cast(Value::Float(1e10), SqlType::Int()); }, 8115,
                 "Arithmetic overflow error converting expression to data type int.");
  ExpectSqlError([] { Cast(Value::Float(300), SqlType::Of(TypeId::kTinyInt)); }, 8115,
                 "Arithmetic overflow error converting expression to data type tinyint.");
  ExpectSqlError([] { Cast(Value::BigInt(3000000000), SqlType::Int()); }, 8115,
                 "Arithmetic overflow error converting expression to data type int.");
  ExpectSqlError([] { Cast(Dec("123.45", 5, 2), SqlType::Decimal(4, 2)); }, 8115,
                 "Arithmetic overflow error converting numeric to data type numeric.");
  ExpectSqlError([] { Cast(Value::Int(100000), SqlType::Decimal(3, 0)); }, 8115,
                 "Arithmetic overflow error converting int to data type numeric.");
  ExpectSqlError([] { Cast(Value::Float(1e6), SqlType::Decimal(5, 2)); }, 8115,
                 "Arithmetic overflow error converting float to data type numeric.");
  ExpectSqlError([] { Cast(Value::Float(1e300), SqlType::Decimal(38, 0)); }, 8115,
                 "Arithmetic overflow error converting float to data type numeric.");
  ExpectSqlError([] { Cast(Value::BigInt(INT64_MAX), SqlType::Money()); }, 8115,
                 "Arithmetic overflow error converting expression to data type money.");
}

TEST(NumberConversion, FloatToDecimalRoundsTheDecimalFormOfTheFloat) {
  EXPECT_EQ(Cast(Value::Float(2.675), SqlType::Decimal(5, 2)), Value::Decimal(268, 5, 2));
  EXPECT_EQ(Cast(Value::Float(-0.125), SqlType::Decimal(5, 2)), Value::Decimal(-13, 5, 2));
  EXPECT_EQ(Cast(Value::Float(1e20), SqlType::Decimal(38, 0)),
            Value::Decimal(static_cast<Int128>(100000000000000000LL) * 1000, 38, 0));
  EXPECT_EQ(Cast(Dec("1.5", 2, 1), SqlType::Float()), Value::Float(1.5));
  EXPECT_EQ(Cast(Dec("12.3456", 10, 4), SqlType::Money()), Value::Money(123456));
  EXPECT_EQ(Cast(Dec("12.34565", 10, 5), SqlType::Money()), Value::Money(123457));
}

struct TextCase {
  Value value;
  SqlType to;
  int style;
  const char* expected;
};

TEST(NumberToText, UsesTheServersFormats) {
  SqlType v30 = SqlType::VarChar(30);
  const TextCase cases[] = {
      {Value::Int(-123), v30, 0, "-123"},
      {Value::Bit(true), v30, 0, "1"},
      {Dec("1.5", 5, 2), v30, 0, "1.50"},
      {Dec("-0.5", 5, 2), v30, 0, "-0.50"},
      {MoneyOf("12.345"), v30, 0, "12.35"},
      {MoneyOf("1234567.891"), v30, 1, "1,234,567.89"},
      {MoneyOf("-1234.5"), v30, 1, "-1,234.50"},
      {MoneyOf("12.345"), v30, 2, "12.3450"},
      {Value::Float(123456789), v30, 0, "1.23457e+008"},
      {Value::Float(123456), v30, 0, "123456"},
      {Value::Float(0.1), v30, 0, "0.1"},
      {Value::Float(0.00001), v30, 0, "1e-005"},
      {Value::Float(1.0 / 3), v30, 0, "0.333333"},
      {Value::Float(123456789), v30, 1, "1.2345679e+008"},
      {Value::Int(123), SqlType::VarChar(2), 0, "*"},
      {Value::Int(123), SqlType::Of(TypeId::kChar), 0, "*"},
      {Value::Int(12), {TypeId::kChar, 4, 0, 0}, 0, "12  "},
      {Text("abcdef"), SqlType::VarChar(3), 0, "abc"},
      {Text("ab"), {TypeId::kNChar, 4, 0, 0}, 0, "ab  "},
      {NText("سلام دنیا"), SqlType::VarChar(4), 0, "سلام"},
  };
  for (const auto& c : cases) {
    Value v = Cast(c.value, c.to, c.style);
    EXPECT_EQ(v.str(), c.expected) << FormatForDisplay(c.value) << " style " << c.style;
    EXPECT_EQ(v.type(), c.to);
  }
}

TEST(NumberToText, TooShortTargetsThatCannotStarRaise) {
  ExpectSqlError([] { Cast(Value::Int(123), SqlType::NVarChar(2)); }, 8115,
                 "Arithmetic overflow error converting expression to data type nvarchar.");
  ExpectSqlError([] { Cast(Dec("123.45", 5, 2), SqlType::VarChar(3)); }, 8115,
                 "Arithmetic overflow error converting numeric to data type varchar.");
  Value guid =
      Cast(Text("6F9619FF-8B86-D011-B42D-00C04FC964FF"), SqlType::Of(TypeId::kUniqueIdentifier));
  ExpectSqlError([&] { Cast(guid, SqlType::VarChar(10)); }, 8170,
                 "Insufficient result space to convert uniqueidentifier value to char.");
}

TEST(ConversionRules, FollowTheServersConversionTable) {
  struct Rule {
    TypeId from, to;
    bool implicit;
  };
  const Rule rules[] = {
      {TypeId::kInt, TypeId::kVarChar, true},
      {TypeId::kVarChar, TypeId::kInt, true},
      {TypeId::kInt, TypeId::kDateTime, true},
      {TypeId::kDateTime, TypeId::kInt, false},
      {TypeId::kDateTime, TypeId::kFloat, false},
      {TypeId::kVarChar, TypeId::kDateTime, true},
      {TypeId::kVarBinary, TypeId::kNVarChar, false},
      {TypeId::kVarBinary, TypeId::kVarChar, true},
      {TypeId::kVarChar, TypeId::kVarBinary, false},
      {TypeId::kInt, TypeId::kVarBinary, true},
      {TypeId::kNVarChar, TypeId::kUniqueIdentifier, true},
      {TypeId::kText, TypeId::kVarChar, true},
      {TypeId::kMoney, TypeId::kDecimal, true},
  };
  for (const auto& r : rules) {
    EXPECT_EQ(CanConvertImplicitly(SqlType::Of(r.from), SqlType::Of(r.to)), r.implicit)
        << SqlType::Of(r.from).Name() << " -> " << SqlType::Of(r.to).Name();
  }
}

TEST(ConversionRules, RefusalsUseTheServersTexts) {
  Value now = testing::DateTimeOf("2024-01-31 13:00");
  ExpectSqlError([&] { ConvertValue(now, SqlType::Int()); }, 257,
                 "Implicit conversion from data type datetime to int is not allowed. Use the "
                 "CONVERT function to run this query.");
  // Explicitly the same conversion is allowed; past noon counts as the next day.
  EXPECT_EQ(Cast(now, SqlType::Int()), Value::Int(DateTimeTicks(2024, 2, 1) / kTicksPerDay));
  ExpectSqlError([] { Cast(Value::Int(1), SqlType::Of(TypeId::kUniqueIdentifier)); }, 529,
                 "Explicit conversion from data type int to uniqueidentifier is not allowed.");
  ExpectSqlError([] { Cast(Value::Null(SqlType::Int()), SqlType::Of(TypeId::kText)); }, 529,
                 "Explicit conversion from data type int to text is not allowed.");
  EXPECT_TRUE(ConvertValue(Value(), SqlType::Of(TypeId::kUniqueIdentifier)).is_null());
  Value n = ConvertValue(Value::Null(SqlType::VarChar(3)), SqlType::Int());
  EXPECT_TRUE(n.is_null());
  EXPECT_EQ(n.type(), SqlType::Int());
}

TEST(UniqueIdentifier, ParsesAndNormalisesTheTextForm) {
  SqlType g = SqlType::Of(TypeId::kUniqueIdentifier);
  EXPECT_EQ(ConvertValue(Text("6f9619ff-8b86-d011-b42d-00c04fc964ff"), g).str(),
            "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  EXPECT_EQ(ConvertValue(Text("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"), g).str(),
            "6F9619FF-8B86-D011-B42D-00C04FC964FF");
  for (const char* bad :
       {"", "6f9619ff8b86d011b42d00c04fc964ff", "6f9619ff-8b86-d011-b42d-00c04fc964f",
        "6f9619ff-8b86-d011-b42d-00c04fc964fg"}) {
    ExpectSqlError(
        [&] { ConvertValue(Text(bad), g); }, 8169,
        "Conversion failed when converting from a character string to uniqueidentifier.");
  }
  // Binary form stores the first three groups little-endian; the round trip is exact.
  Value guid = ConvertValue(Text("00112233-4455-6677-8899-AABBCCDDEEFF"), g);
  Value bytes = Cast(guid, SqlType{TypeId::kVarBinary, 16, 0, 0});
  EXPECT_EQ(FormatForDisplay(bytes), "0x33221100554477668899AABBCCDDEEFF");
  EXPECT_EQ(ConvertValue(bytes, g), guid);
}

TEST(BinaryConversion, NumbersAreBigEndianAndTextIsItsBytes) {
  SqlType b4{TypeId::kBinary, 4, 0, 0};
  SqlType vb{TypeId::kVarBinary, 30, 0, 0};
  EXPECT_EQ(FormatForDisplay(Cast(Value::Int(258), b4)), "0x00000102");
  EXPECT_EQ(FormatForDisplay(Cast(Value::Int(258), SqlType{TypeId::kBinary, 1, 0, 0})), "0x02");
  EXPECT_EQ(FormatForDisplay(Cast(Value::Int(-1), vb)), "0xFFFFFFFF");
  EXPECT_EQ(Cast(Cast(Value::Int(-5), vb), SqlType::Int()), Value::Int(-5));
  EXPECT_EQ(FormatForDisplay(Cast(Text("AB"), b4)), "0x41420000");
  EXPECT_EQ(FormatForDisplay(Cast(NText("A"), vb)), "0x4100");
  EXPECT_EQ(Cast(BinaryLiteral("0x4142"), SqlType::VarChar(10)).str(), "AB");
  EXPECT_EQ(Cast(BinaryLiteral("0x4142"), SqlType::VarChar(10), 1).str(), "0x4142");
  EXPECT_EQ(FormatForDisplay(Cast(Text("0x0aFF"), vb, 1)), "0x0AFF");
  EXPECT_EQ(Cast(Cast(MoneyOf("-12.5"), vb), SqlType::Money()), MoneyOf("-12.5"));
  Value d = Dec("-123.45", 9, 2);
  EXPECT_EQ(Cast(Cast(d, vb), SqlType::Decimal(9, 2)), d);
  Value when = testing::DateTimeOf("2024-01-31 13:45:10.997");
  EXPECT_EQ(Cast(Cast(when, vb), SqlType::DateTime()), when);
}

TEST(Literals, TakeTheServersTypes) {
  EXPECT_EQ(NumericLiteral("123"), Value::Int(123));
  EXPECT_EQ(NumericLiteral("2147483647"), Value::Int(2147483647));
  EXPECT_EQ(NumericLiteral("2147483648"), Value::Decimal(2147483648, 10, 0));
  EXPECT_EQ(NumericLiteral("12.50"), Value::Decimal(1250, 4, 2));
  EXPECT_EQ(NumericLiteral("0.5"), Value::Decimal(5, 1, 1));
  EXPECT_EQ(NumericLiteral(".05"), Value::Decimal(5, 2, 2));
  EXPECT_EQ(NumericLiteral("5."), Value::Decimal(5, 1, 0));
  EXPECT_EQ(NumericLiteral("1.5e3"), Value::Float(1500));
  EXPECT_EQ(NumericLiteral("$12.5"), Value::Money(125000));
  ExpectSqlError([] { NumericLiteral("123456789012345678901234567890123456789"); }, 1007,
                 "The number '123456789012345678901234567890123456789' is out of the range for "
                 "numeric representation (maximum precision 38).");
  Value b = BinaryLiteral("0xABC");
  EXPECT_EQ(FormatForDisplay(b), "0x0ABC");
  EXPECT_EQ(b.type().id, TypeId::kVarBinary);
  EXPECT_EQ(b.type().length, 2);
  EXPECT_EQ(BinaryLiteral("0x").str(), "");
}

}  // namespace
}  // namespace engine
