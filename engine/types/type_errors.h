// Errors raised by the data-type library, one factory per SQL Server message.
//
// Every error here has severity 16 and state 1 unless noted. Type names in the texts are the bare
// names SQL Server prints ("varchar", "int", "numeric" for decimal), from SqlType::Name().
#pragma once

#include <string>
#include <string_view>

#include "engine/common/error.h"
#include "engine/types/value.h"

namespace engine::errors {

// ---- Type declarations ----
// 131 The size (9000) given to the type 'varchar' exceeds the maximum allowed for any data type
// (8000).
SqlError SizeExceedsMaximum(int64_t size, std::string_view type_name, int maximum);
// 1001 Line 1: Length or precision specification 0 is invalid.
SqlError InvalidLengthOrPrecision(std::string_view value);
// 2716 Column, parameter, or variable #0: Cannot specify a column width on data type int.
SqlError CannotSpecifyWidth(std::string_view type_name);
// 2750 Column or parameter #0: Specified column precision 40 is greater than the maximum
// precision of 38.
SqlError PrecisionTooLarge(int precision, int maximum);
// 2751 Column or parameter #0: Specified column scale 5 is greater than the specified precision
// of 3.
SqlError ScaleGreaterThanPrecision(int scale, int precision);

// ---- Conversion ----
// 245 Conversion failed when converting the varchar value 'abc' to data type int.
SqlError ConversionFailed(const SqlType& from, std::string_view text, const SqlType& to);
// 244 The conversion of the varchar value '300' overflowed an INT1 column. Use a larger integer
// column. (tinyint: INT1, smallint: INT2)
SqlError TextOverflowedSmallInteger(const SqlType& from, std::string_view text, const SqlType& to);
// 248 The conversion of the varchar value '3000000000' overflowed an int column.
SqlError TextOverflowedInt(const SqlType& from, std::string_view text);
// 8114 Error converting data type varchar to numeric.
SqlError ErrorConvertingDataType(const SqlType& from, const SqlType& to);
// 235 Cannot convert a char value to money. The char value has incorrect syntax.
SqlError CannotConvertCharToMoney();
// 8115 Arithmetic overflow error converting expression to data type int.
// `what` is "expression" or a source type name ("numeric", "float", "int", "varchar").
SqlError ArithmeticOverflow(std::string_view what, const SqlType& to);
// 220 Arithmetic overflow error for data type tinyint, value = 256.
// An integer value that does not fit a tinyint or smallint target.
SqlError IntegerOverflowForDataType(const SqlType& to, int64_t value);
// 232 Arithmetic overflow error for type int, value = 2147483648.000000.
// A function's floating result that does not fit its integer return type (POWER).
SqlError OverflowForType(const SqlType& to, double value);
// 241 Conversion failed when converting date and/or time from character string.
SqlError DateTimeFromStringFailed();
// 242 The conversion of a varchar data type to a datetime data type resulted in an out-of-range
// value.
SqlError DateTimeOutOfRange(const SqlType& from, const SqlType& to);
// 8169 Conversion failed when converting from a character string to uniqueidentifier.
SqlError UniqueIdentifierFromStringFailed();
// 8170 Insufficient result space to convert uniqueidentifier value to char.
SqlError InsufficientSpaceForUniqueIdentifier();
// 257 Implicit conversion from data type datetime to int is not allowed. Use the CONVERT function
// to run this query.
SqlError ImplicitConversionNotAllowed(const SqlType& from, const SqlType& to);
// 529 Explicit conversion from data type int to uniqueidentifier is not allowed.
SqlError ExplicitConversionNotAllowed(const SqlType& from, const SqlType& to);
// 1007 The number '1e999' is out of the range for numeric representation (maximum precision 38).
// Severity 15.
SqlError NumberOutOfRange(std::string_view text);

// Whether the error number is an arithmetic one that ANSI_WARNINGS and ARITHABORT govern: divide by
// zero (8134) or an overflow (8115, 220, 232).
bool IsArithmeticError(int number);

// ---- Operators ----
// 8134 Divide by zero error encountered.
SqlError DivideByZero();
// 8117 Operand data type bit is invalid for add operator.
SqlError OperandTypeInvalid(const SqlType& type, std::string_view operator_name);
// 402 The data types text and varchar are incompatible in the equal to operator.
SqlError TypesIncompatible(const SqlType& a, const SqlType& b, std::string_view operator_name);

// ---- Date arithmetic ----
// 517 Adding a value to a 'datetime' column caused an overflow.
SqlError DateAddOverflow();
// 535 The datediff function resulted in an overflow. ... State 0.
SqlError DateDiffOverflow();

}  // namespace engine::errors
