// The built-in functions whose first argument is a date part keyword (DATEADD(month, 1, d)).
//
// The parser reads that argument as a keyword rather than an expression, and the binder takes it
// as the date part; both ask here, so they always agree. Plain data, no state.
#pragma once

#include <array>
#include <string_view>

namespace engine {

// Upper case. DATEDIFF_BIG and DATETRUNC parse here too, so that a call of one the engine lacks
// reports the unknown function rather than its date part as an unknown column.
inline constexpr std::array<std::string_view, 6> kDatePartFunctions = {
    "DATEADD", "DATEDIFF", "DATEDIFF_BIG", "DATENAME", "DATEPART", "DATETRUNC"};

// Whether `upper_name` (an unqualified function name in upper case) takes a date part first.
constexpr bool IsDatePartFunction(std::string_view upper_name) {
  for (std::string_view n : kDatePartFunctions) {
    if (n == upper_name) return true;
  }
  return false;
}

}  // namespace engine
