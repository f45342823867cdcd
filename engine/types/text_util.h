// UTF-8 and case-folding helpers shared by the collation, LIKE and the conversions.
//
// Internal to engine/types. Invalid UTF-8 bytes decode as U+FFFD one byte at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

std::u32string Decode(std::string_view utf8);
// The code point at byte *i (U+FFFD for an invalid byte), moving *i past it. REQUIRES: *i < size.
char32_t DecodeAt(std::string_view utf8, size_t* i);
void AppendUtf8(char32_t c, std::string* out);
std::string Encode(std::u32string_view s);

// The default collation's case folding: ASCII and Latin-1 upper-case letters to lower case;
// every other code point unchanged.
char32_t Fold(char32_t c);

// Without trailing U+0020 blanks.
std::string_view TrimRightBlanks(std::string_view s);
// Without leading and trailing U+0020 blanks.
std::string_view TrimBlanks(std::string_view s);

}  // namespace engine::text
