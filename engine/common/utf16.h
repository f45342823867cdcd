// UTF-8 (the engine's text) to and from UTF-16: as code units, for the APIs that take wide text
// (ODBC's "W" functions), and as UTF-16LE bytes (nvarchar's bytes and the TDS wire's text).
//
// Malformed input never fails: an invalid UTF-8 sequence, a lone surrogate or an odd last byte
// becomes U+FFFD.
//
// Thread safety: plain functions.
#pragma once

#include <string>
#include <string_view>

namespace engine {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-16LE bytes of `utf8` (two or four bytes a character).
std::string Utf16LeFromUtf8(std::string_view utf8);
// The UTF-8 text of the UTF-16LE bytes `utf16le`.
std::string Utf8FromUtf16Le(std::string_view utf16le);

}  // namespace engine
