/*
 * Converts text between UTF-8 and UTF-16, going through code points both ways. NextCodePoint
 * checks and decodes one UTF-8 sequence for Utf8ToUtf16, and AppendUtf8 encodes what Utf16ToUtf8
 * joins from its units. The two byte-level functions wrap these and put the low byte of a unit
 * first. Bad input turns into U+FFFD and decoding goes on, so the caller gets text back and no
 * error.
 */
#include "engine/common/utf16.h"

#include <cstdint>

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `i` (advancing `i` past it); U+FFFD for one byte of a malformed sequence.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint8_t b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // Continuation bytes after the lead byte; 0 for a byte that cannot lead a sequence.
  size_t n = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
  // The last continuation byte would be at i + n, so a sequence cut off by the end is malformed
  // too. One byte is consumed and the rest is looked at afresh.
  if (n == 0 || i + n >= s.size()) {
    ++i;
    return kReplacement;
  }
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for n = 1, 2 or 3.
  char32_t cp = b & (0x3F >> n);
  for (size_t k = 1; k <= n; ++k) {
    uint8_t c = byte(i + k);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below kMin[2] = 0x800, and is refused as overlong; ED A0 80 gives
  // 0xD800, a surrogate.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += n + 1;
  return cp;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = NextCodePoint(text, i);
    if (cp < 0x10000) {
      out += static_cast<char16_t>(cp);
    } else {
      // U+1F600 leaves 0xF600: its top bits, 0x3D, give D83D and its low ten bits, 0x200, give
      // DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t unit = text[i];
    // A pair takes two units; a surrogate without its partner falls to the next branch.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(kReplacement, out);
    } else {
      AppendUtf8(unit, out);
    }
  }
  return out;
}

std::string Utf16LeFromUtf8(std::string_view utf8) {
  std::string out;
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::string Utf8FromUtf16Le(std::string_view utf16le) {
  std::u16string units;
  units.reserve(utf16le.size() / 2 + 1);
  for (size_t i = 0; i + 1 < utf16le.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                   static_cast<unsigned char>(utf16le[i + 1]) << 8);
  }
  // An odd last byte is half a code unit.
  if (utf16le.size() % 2 != 0) units += static_cast<char16_t>(kReplacement);
  return Utf16ToUtf8(units);
}

}  // namespace engine
