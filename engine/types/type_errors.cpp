#include "engine/types/type_errors.h"

#include <cstdio>

namespace engine::errors {
namespace {

SqlError Error(int number, std::string message) {
  return SqlError(number, 16, 1, std::move(message));
}

std::string Str(std::string_view s) {
  return std::string(s);
}

}  // namespace

SqlError SizeExceedsMaximum(int64_t size, std::string_view type_name, int maximum) {
  return Error(131, "The size (" + std::to_string(size) + ") given to the type '" + Str(type_name) +
                        "' exceeds the maximum allowed for any data type (" +
                        std::to_string(maximum) + ").");
}

SqlError InvalidLengthOrPrecision(std::string_view value) {
  return SqlError(1001, 15, 1,
                  "Line 1: Length or precision specification " + Str(value) + " is invalid.");
}

SqlError CannotSpecifyWidth(std::string_view type_name) {
  return Error(2716,
               "Column, parameter, or variable #0: Cannot specify a column width on data type " +
                   Str(type_name) + ".");
}

SqlError PrecisionTooLarge(int precision, int maximum) {
  return Error(2750, "Column or parameter #0: Specified column precision " +
                         std::to_string(precision) + " is greater than the maximum precision of " +
                         std::to_string(maximum) + ".");
}

SqlError ScaleGreaterThanPrecision(int scale, int precision) {
  return Error(2751, "Column or parameter #0: Specified column scale " + std::to_string(scale) +
                         " is greater than the specified precision of " +
                         std::to_string(precision) + ".");
}

SqlError ConversionFailed(const SqlType& from, std::string_view text, const SqlType& to) {
  // Ends the batch, not only the statement.
  return Error(245, "Conversion failed when converting the " + from.Name() + " value '" +
                        Str(text) + "' to data type " + to.Name() + ".")
      .set_aborts_batch(true);
}

SqlError TextOverflowedSmallInteger(const SqlType& from, std::string_view text, const SqlType& to) {
  const char* column = to.id == TypeId::kTinyInt ? "INT1" : "INT2";
  return Error(244, "The conversion of the " + from.Name() + " value '" + Str(text) +
                        "' overflowed an " + column + " column. Use a larger integer column.");
}

SqlError TextOverflowedInt(const SqlType& from, std::string_view text) {
  return Error(248, "The conversion of the " + from.Name() + " value '" + Str(text) +
                        "' overflowed an int column.");
}

SqlError ErrorConvertingDataType(const SqlType& from, const SqlType& to) {
  return Error(8114, "Error converting data type " + from.Name() + " to " + to.Name() + ".");
}

SqlError CannotConvertCharToMoney() {
  return Error(235, "Cannot convert a char value to money. The char value has incorrect syntax.");
}

SqlError ArithmeticOverflow(std::string_view what, const SqlType& to) {
  return Error(8115, "Arithmetic overflow error converting " + Str(what) + " to data type " +
                         to.Name() + ".");
}

SqlError IntegerOverflowForDataType(const SqlType& to, int64_t value) {
  return Error(220, "Arithmetic overflow error for data type " + to.Name() +
                        ", value = " + std::to_string(value) + ".");
}

SqlError OverflowForType(const SqlType& to, double value) {
  char digits[400];
  std::snprintf(digits, sizeof digits, "%f", value);
  return Error(232,
               "Arithmetic overflow error for type " + to.Name() + ", value = " + digits + ".");
}

SqlError DateTimeFromStringFailed() {
  return Error(241, "Conversion failed when converting date and/or time from character string.");
}

SqlError DateTimeOutOfRange(const SqlType& from, const SqlType& to) {
  return Error(242, "The conversion of a " + from.Name() + " data type to a " + to.Name() +
                        " data type resulted in an out-of-range value.");
}

SqlError UniqueIdentifierFromStringFailed() {
  return Error(8169,
               "Conversion failed when converting from a character string to uniqueidentifier.");
}

SqlError InsufficientSpaceForUniqueIdentifier() {
  return Error(8170, "Insufficient result space to convert uniqueidentifier value to char.");
}

SqlError ImplicitConversionNotAllowed(const SqlType& from, const SqlType& to) {
  return Error(257, "Implicit conversion from data type " + from.Name() + " to " + to.Name() +
                        " is not allowed. Use the CONVERT function to run this query.");
}

SqlError ExplicitConversionNotAllowed(const SqlType& from, const SqlType& to) {
  return Error(529, "Explicit conversion from data type " + from.Name() + " to " + to.Name() +
                        " is not allowed.");
}

SqlError NumberOutOfRange(std::string_view text) {
  return SqlError(1007, 15, 1,
                  "The number '" + Str(text) +
                      "' is out of the range for numeric representation (maximum precision 38).");
}

bool IsArithmeticError(int number) {
  switch (number) {
    case 8134:
    case 8115:
    case 220:
    case 232:
      return true;
    default:
      return false;
  }
}

SqlError DivideByZero() {
  return Error(8134, "Divide by zero error encountered.");
}

SqlError OperandTypeInvalid(const SqlType& type, std::string_view operator_name) {
  return Error(8117, "Operand data type " + type.Name() + " is invalid for " + Str(operator_name) +
                         " operator.");
}

SqlError TypesIncompatible(const SqlType& a, const SqlType& b, std::string_view operator_name) {
  return Error(402, "The data types " + a.Name() + " and " + b.Name() +
                        " are incompatible in the " + Str(operator_name) + " operator.");
}

SqlError DateAddOverflow() {
  return Error(517, "Adding a value to a 'datetime' column caused an overflow.");
}

SqlError DateDiffOverflow() {
  return SqlError(535, 16, 0,
                  "The datediff function resulted in an overflow. The number of dateparts "
                  "separating two date/time instances is too large. Try to use datediff with a "
                  "less precise datepart.");
}

}  // namespace engine::errors
