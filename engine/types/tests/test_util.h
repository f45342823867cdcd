// Helpers shared by the data-type tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/common/error.h"
#include "engine/types/operations.h"

namespace engine::testing {

// Runs f and checks that it throws SqlError with this number and exact text.
template <class F>
void ExpectSqlError(F&& f, int number, const std::string& message) {
  try {
    f();
    ADD_FAILURE() << "no error; expected " << number << " " << message;
  } catch (const SqlError& e) {
    EXPECT_EQ(e.number(), number) << e.message();
    EXPECT_EQ(e.message(), message);
    EXPECT_EQ(e.severity(), number == 1001 || number == 1007 ? 15 : 16);
  }
}

inline Value Text(const std::string& s) {
  return Value::VarChar(s);
}
inline Value NText(const std::string& s) {
  return Value::NVarChar(s);
}
// decimal(p, s) from its text ("12.50"), through the conversion from varchar.
inline Value Dec(const std::string& text, int p, int s) {
  return ConvertValue(Value::VarChar(text), SqlType::Decimal(p, s), ConversionKind::kExplicit);
}
inline Value MoneyOf(const std::string& text) {
  return ConvertValue(Value::VarChar(text), SqlType::Money(), ConversionKind::kExplicit);
}
inline Value Cast(const Value& v, const SqlType& t, int style = 0) {
  return ConvertValue(v, t, ConversionKind::kExplicit, style);
}
inline Value DateTimeOf(const std::string& text) {
  return Cast(Value::VarChar(text), SqlType::DateTime());
}

}  // namespace engine::testing
