// Values packed into bytes, for rows an operator keeps in large numbers (a hash of a table's
// rows): a value of 64 bytes, and a heap block for text longer than 15 bytes, becomes its datum
// alone, one tag byte, and a length for text and binary data.
//
// The type is not packed: the reader gives it, as a table's column gives it, so a value packed
// from a column of one type is unpacked with that same type (the datum is kept as the column's
// storage reads it: integers and ticks as 64 bits, decimal and money mantissas as 128 bits).
#pragma once

#include <string>
#include <string_view>

#include "engine/types/value.h"

namespace engine {

// Appends `v`, a value of `type` (NULL included), to `out`.
void PackValue(const Value& v, const SqlType& type, std::string* out);
// Reads the value at the front of `*in`, packed by PackValue with `type`, and moves `*in` past it.
// REQUIRES: *in starts with such a value.
Value UnpackValue(std::string_view* in, const SqlType& type);

}  // namespace engine
