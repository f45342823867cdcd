// The default collation: case-insensitive for ASCII and Latin-1 letters, accent-sensitive, trailing
// blanks ignored, everything else by code point. Folded UTF-8 compares byte-wise in code-point
// order, so the collation key is simply the folded, right-trimmed text.
#include <algorithm>

#include "engine/types/operations.h"
#include "engine/types/text_util.h"

namespace engine {
namespace text {

// Decodes UTF-8 to code points and back, and builds on that the collation's folding, keys and
// comparison. CollationKey trims, decodes, folds and re-encodes; CompareText settles plain ASCII
// byte by byte and falls back to those keys, so both paths must fold and trim alike. CharLength
// and CharSubstr skip decoding and find characters by their lead bytes. Nothing is shared between
// calls.
char32_t DecodeAt(std::string_view utf8, size_t* i) {
  auto b = static_cast<unsigned char>(utf8[*i]);
  // The high bits of the lead byte tell how many continuation bytes follow; a stray continuation
  // byte or an impossible lead gives -1.
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  // A bad or cut-off sequence uses up one byte and yields the replacement character, so Decode
  // always moves forward and resumes at the next byte.
  if (extra < 0 || *i + static_cast<size_t>(extra) >= utf8.size()) {
    ++*i;
    return U'\uFFFD';
  }
  // The mask strips the length marker from the lead byte. For C3 A9 it leaves 3, and adding the
  // six bits 29 gives E9.
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto cont = static_cast<unsigned char>(utf8[*i + static_cast<size_t>(k)]);
    if ((cont & 0xC0) != 0x80) {
      ++*i;
      return U'\uFFFD';
    }
    c = (c << 6) | (cont & 0x3F);
  }
  *i += static_cast<size_t>(extra) + 1;
  return c;
}

std::u32string Decode(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) out.push_back(DecodeAt(utf8, &i));
  return out;
}

// Picks the shortest form for the code point: U+20AC falls in the three-byte range and becomes E2
// 82 AC.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Encode(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) AppendUtf8(c, &out);
  return out;
}

char32_t Fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // Latin-1 capitals U+00C0..U+00DE, except the multiplication sign U+00D7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  return c;
}

// Only the space character counts as a blank; tabs and line breaks stay.
std::string_view TrimRightBlanks(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view TrimBlanks(std::string_view s) {
  s = TrimRightBlanks(s);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

}  // namespace text

// Texts that CompareText calls equal have the same key, which AppendGroupKey relies on for
// grouping: 'ABC ' and 'abc' both give abc.
std::string CollationKey(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : text::Decode(text::TrimRightBlanks(s))) text::AppendUtf8(text::Fold(c), &out);
  return out;
}

int CompareText(std::string_view a, std::string_view b) {
  // ASCII text (names, most keys) compares without building keys: fold A-Z, ignore trailing
  // blanks. Anything else goes through the full folding.
  size_t na = a.size(), nb = b.size();
  while (na > 0 && a[na - 1] == ' ') --na;
  while (nb > 0 && b[nb - 1] == ' ') --nb;
  size_t n = std::min(na, nb);
  bool ascii = true;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 0x80 || y >= 0x80) {
      ascii = false;
      break;
    }
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    // Everything before this position was equal ASCII, so the first difference decides, whatever
    // follows it.
    if (x != y) return x < y ? -1 : 1;
  }
  if (ascii) {
    // The loop above covered only the common length, so the longer text's tail must be checked
    // before the shortcut may be used.
    for (size_t i = n; i < na; ++i) ascii &= static_cast<unsigned char>(a[i]) < 0x80;
    for (size_t i = n; i < nb; ++i) ascii &= static_cast<unsigned char>(b[i]) < 0x80;
  }
  // With an equal common part the shorter text sorts first, so 'ab' precedes 'abc'.
  if (ascii) return na == nb ? 0 : (na < nb ? -1 : 1);
  int c = CollationKey(a).compare(CollationKey(b));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int64_t CharLength(std::string_view utf8) {
  int64_t n = 0;
  // Counts every byte that is not a continuation byte, which is one per code point in well-formed
  // text. Trailing blanks count too.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string CharSubstr(std::string_view utf8, int64_t start, int64_t count) {
  if (count <= 0) return {};
  // The start is zero-based, and positions before the text use up part of the count: start -1 with
  // count 3 returns the first 2 characters.
  if (start < 0) {
    count += start;
    start = 0;
    if (count <= 0) return {};
  }
  size_t i = 0;
  int64_t index = 0;
  auto is_lead = [&](size_t k) { return (static_cast<unsigned char>(utf8[k]) & 0xC0) != 0x80; };
  while (i < utf8.size() && index < start) {
    // Steps over the lead byte and then its continuation bytes, so a cut never lands inside a
    // character. A start past the end leaves an empty result.
    ++i;
    while (i < utf8.size() && !is_lead(i)) ++i;
    ++index;
  }
  size_t begin = i;
  int64_t taken = 0;
  while (i < utf8.size() && taken < count) {
    ++i;
    while (i < utf8.size() && !is_lead(i)) ++i;
    ++taken;
  }
  return std::string(utf8.substr(begin, i - begin));
}

}  // namespace engine
