#include <gtest/gtest.h>

#include "engine/types/tests/test_util.h"
#include "engine/types/value.h"

namespace engine {
namespace {

using testing::ExpectSqlError;

struct NameCase {
  const char* name;
  std::vector<std::string> args;
  const char* expected;  // SqlType::ToString() of the result
};

TEST(SqlTypeFromName, ParsesNamesInAnyCaseWithDefaults) {
  const NameCase cases[] = {
      {"INT", {}, "int"},
      {"Integer", {}, "int"},
      {"numeric", {}, "decimal(18,0)"},
      {"DECIMAL", {"10"}, "decimal(10,0)"},
      {"decimal", {"18", "2"}, "decimal(18,2)"},
      {"varchar", {}, "varchar(1)"},
      {"NVarChar", {"50"}, "nvarchar(50)"},
      {"nvarchar", {"MAX"}, "nvarchar(max)"},
      {"varbinary", {"max"}, "varbinary(max)"},
      {"char", {}, "char(1)"},
      {"binary", {}, "binary(1)"},
      {"float", {"24"}, "real"},
      {"float", {"25"}, "float"},
      {"float", {}, "float"},
      {"Money", {}, "money"},
      {"smalldatetime", {}, "smalldatetime"},
      {"UniqueIdentifier", {}, "uniqueidentifier"},
      {"sysname", {}, "nvarchar(128)"},
      {"ntext", {}, "ntext"},
  };
  for (const auto& c : cases) {
    auto t = SqlType::FromName(c.name, c.args);
    ASSERT_TRUE(t.has_value()) << c.name;
    EXPECT_EQ(t->ToString(), c.expected) << c.name;
  }
  EXPECT_FALSE(SqlType::FromName("varchar2", {}).has_value());
  EXPECT_FALSE(SqlType::FromName("datetime2", {}).has_value());
}

TEST(SqlTypeFromName, CastTargetsDefaultToThirtyCharacters) {
  EXPECT_EQ(SqlType::FromCastName("varchar", {})->ToString(), "varchar(30)");
  EXPECT_EQ(SqlType::FromCastName("nchar", {})->ToString(), "nchar(30)");
  EXPECT_EQ(SqlType::FromCastName("varchar", {"5"})->ToString(), "varchar(5)");
  EXPECT_EQ(SqlType::FromCastName("int", {})->ToString(), "int");
}

TEST(SqlTypeFromName, RejectsBadArguments) {
  ExpectSqlError([] { SqlType::FromName("varchar", {"9000"}); }, 131,
                 "The size (9000) given to the type 'varchar' exceeds the maximum allowed for any "
                 "data type (8000).");
  ExpectSqlError([] { SqlType::FromName("nvarchar", {"4001"}); }, 131,
                 "The size (4001) given to the type 'nvarchar' exceeds the maximum allowed for any "
                 "data type (4000).");
  ExpectSqlError(
      [] {
        SqlType::FromName("decimal", {"40", "2"});
      },
      2750,
      "Column or parameter #0: Specified column precision 40 is greater than the "
      "maximum precision of 38.");
  ExpectSqlError(
      [] {
        SqlType::FromName("decimal", {"3", "5"});
      },
      2751,
      "Column or parameter #0: Specified column scale 5 is greater than the specified "
      "precision of 3.");
  ExpectSqlError([] { SqlType::FromName("int", {"4"}); }, 2716,
                 "Column, parameter, or variable #0: Cannot specify a column width on data type "
                 "int.");
  ExpectSqlError([] { SqlType::FromName("varchar", {"0"}); }, 1001,
                 "Line 1: Length or precision specification 0 is invalid.");
  ExpectSqlError([] { SqlType::FromName("char", {"max"}); }, 1001,
                 "Line 1: Length or precision specification max is invalid.");
}

TEST(SqlType, PrecedenceFollowsServerOrder) {
  // Highest first.
  const TypeId order[] = {
      TypeId::kDateTime,  TypeId::kSmallDateTime, TypeId::kFloat,      TypeId::kReal,
      TypeId::kDecimal,   TypeId::kMoney,         TypeId::kSmallMoney, TypeId::kBigInt,
      TypeId::kInt,       TypeId::kSmallInt,      TypeId::kTinyInt,    TypeId::kBit,
      TypeId::kNText,     TypeId::kText,          TypeId::kImage,      TypeId::kUniqueIdentifier,
      TypeId::kNVarChar,  TypeId::kNChar,         TypeId::kVarChar,    TypeId::kChar,
      TypeId::kVarBinary, TypeId::kBinary};
  for (size_t i = 1; i < std::size(order); ++i) {
    EXPECT_GT(SqlType::Of(order[i - 1]).Precedence(), SqlType::Of(order[i]).Precedence())
        << SqlType::Of(order[i - 1]).Name() << " vs " << SqlType::Of(order[i]).Name();
  }
}

TEST(Value, EqualityIsByTypeAndDatum) {
  EXPECT_EQ(Value::Int(5), Value::Int(5));
  EXPECT_NE(Value::Int(5), Value::BigInt(5));
  EXPECT_NE(Value::Int(5), Value::Null(SqlType::Int()));
  EXPECT_EQ(Value::Null(SqlType::Int()), Value::Null(SqlType::Int()));
  EXPECT_EQ(Value::Decimal(150, 5, 2), Value::Decimal(150, 5, 2));
  EXPECT_NE(Value::Decimal(150, 5, 2), Value::Decimal(1500, 5, 3));
  EXPECT_EQ(Value::VarChar("ab"), Value::VarChar("ab"));
  EXPECT_NE(Value::VarChar("ab"), Value::VarChar("AB"));
}

}  // namespace
}  // namespace engine
