// The code page of single-byte character text: 1252, the default collation's, for CHAR and ASCII.
#include <array>

#include "engine/types/operations.h"
#include "engine/types/text_util.h"

namespace engine {
namespace {

// Code points of bytes 0x80..0x9F; the bytes below are ASCII and those from 0xA0 up are the
// Latin-1 code points of the same value. The five bytes 1252 leaves undefined map to the C1
// control of their value, as the server's conversion tables do.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string CodePageChar(int byte) {
  char32_t c = byte >= 0x80 && byte <= 0x9F ? kHigh[static_cast<size_t>(byte - 0x80)]
                                            : static_cast<char32_t>(byte);
  return CodePointChar(c);
}

int CodePageByte(std::string_view utf8) {
  char32_t c = FirstCodePoint(utf8);
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == c) return 0x80 + static_cast<int>(i);
  }
  return '?';
}

std::string CodePointChar(char32_t c) {
  std::string out;
  text::AppendUtf8(c, &out);
  return out;
}

char32_t FirstCodePoint(std::string_view utf8) {
  std::u32string first = text::Decode(utf8.substr(0, 4));
  return first.empty() ? U'\uFFFD' : first[0];
}

}  // namespace engine
