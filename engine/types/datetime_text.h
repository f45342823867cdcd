// Text forms of datetime values: parsing the literal forms SQL Server accepts and printing the
// CONVERT styles.
//
// Internal to engine/types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::datetime {

// The representable range of datetime and smalldatetime, in ticks since 1900-01-01.
int64_t MinTicks(bool small);
int64_t MaxTicks(bool small);
// Rounds datetime ticks to smalldatetime's whole minutes (half a minute rounds up).
int64_t RoundToMinute(int64_t ticks);

enum class ParseStatus { kOk, kSyntax, kOutOfRange };
struct Parsed {
  ParseStatus status = ParseStatus::kSyntax;
  int64_t ticks = 0;  // unbounded by datetime's range
};
// Parses date and/or time text: "2024-01-31 13:45:00.123", "20240131", "01/31/2024 1:45PM",
// "2024/01/31", "Jan 31 2024 1:45PM", "31 January 2024", "13:45", "2024-01-31T13:45:00".
// `style` (CONVERT's) chooses day-month order for dd/mm/yyyy forms (3, 4, 5, 103, 104, 105).
// kOutOfRange for a well-formed date that does not exist or lies outside 1753..9999.
Parsed Parse(std::string_view text, int style);

// The value in CONVERT's style (0 and 100 when the style has no date format of its own).
std::string Format(int64_t ticks, bool small, int style);

}  // namespace engine::datetime
