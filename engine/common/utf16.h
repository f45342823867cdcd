// UTF-8 <-> UTF-16 conversion: for the APIs that take wide text (ODBC's "W" functions) and for
// the text of the TDS protocol (UTF-16LE on the wire).
//
// Malformed input never fails: an invalid UTF-8 sequence or a lone surrogate becomes U+FFFD.
//
// Thread safety: plain functions.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace engine
