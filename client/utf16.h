// UTF-8 <-> UTF-16 conversion for the APIs that take wide text (ODBC's "W" functions).
//
// Malformed input never fails: an invalid UTF-8 sequence or a lone surrogate becomes U+FFFD.
//
// Thread safety: plain functions.
#pragma once

#include <string>
#include <string_view>

namespace client {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace client
