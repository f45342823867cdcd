#include "engine/types/value_pack.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace engine {
namespace {

// Every family of column types packs and unpacks to the identical value (type and datum), NULLs
// included, and values packed one after another come back in order with nothing left over.
TEST(ValuePack, RoundTripsEveryFamilyInSequence) {
  const Int128 big = Int128{std::numeric_limits<int64_t>::max()} * 1000 + 7;  // over 64 bits
  const std::vector<std::pair<Value, SqlType>> cases = {
      {Value::Bit(true), SqlType::Of(TypeId::kBit)},
      {Value::Integer(TypeId::kTinyInt, 255), SqlType::Of(TypeId::kTinyInt)},
      {Value::Int(-2147483647 - 1), SqlType::Int()},
      {Value::BigInt(std::numeric_limits<int64_t>::min()), SqlType::BigInt()},
      {Value::Decimal(big, 38, 4), SqlType::Decimal(38, 4)},
      {Value::Decimal(-12345, 10, 2), SqlType::Decimal(10, 2)},
      {Value::Money(-1, TypeId::kSmallMoney), SqlType::Of(TypeId::kSmallMoney)},
      {Value::Money(big), SqlType::Money()},
      {Value::Real(1.5f), SqlType::Of(TypeId::kReal)},
      {Value::Float(-0.1), SqlType::Float()},
      {Value::DateTime(-53690LL * 300 * 86400), SqlType::DateTime()},
      {Value::DateTime(12345, TypeId::kSmallDateTime), SqlType::Of(TypeId::kSmallDateTime)},
      {Value::String("", SqlType::VarChar(10)), SqlType::VarChar(10)},
      {Value::String("بابت صدور بيمه نامه شماره ۱۲۳", SqlType::NVarChar(SqlType::kMax)),
       SqlType::NVarChar(SqlType::kMax)},
      {Value::String("ab   ", {TypeId::kChar, 5, 0, 0}), {TypeId::kChar, 5, 0, 0}},
      {Value::Binary(std::string("\0\x01\xff\0", 4), {TypeId::kVarBinary, 8, 0, 0}),
       {TypeId::kVarBinary, 8, 0, 0}},
      {Value::String("6F9619FF-8B86-D011-B42D-00C04FC964FF",
                     SqlType::Of(TypeId::kUniqueIdentifier)),
       SqlType::Of(TypeId::kUniqueIdentifier)},
      {Value::Null(SqlType::NVarChar(50)), SqlType::NVarChar(50)},
      {Value::Null(SqlType::Decimal(18, 2)), SqlType::Decimal(18, 2)},
      {Value::Null(SqlType::Int()), SqlType::Int()},
  };
  std::string packed;
  for (const auto& [v, type] : cases) PackValue(v, type, &packed);
  std::string_view in = packed;
  for (const auto& [v, type] : cases) {
    Value back = UnpackValue(&in, type);
    EXPECT_TRUE(back == v) << type.ToString();
  }
  EXPECT_TRUE(in.empty());
}

}  // namespace
}  // namespace engine
