#include <gtest/gtest.h>

#include "engine/types/operations.h"

namespace engine {
namespace {

TEST(CodePage, EveryByteRoundTripsThroughItsCharacter) {
  for (int b = 0; b <= 255; ++b) {
    std::string c = CodePageChar(b);
    ASSERT_FALSE(c.empty()) << b;
    EXPECT_EQ(CodePageByte(c), b) << b;
  }
}

TEST(CodePage, IsWindows1252) {
  // Bytes 0x80..0x9F are 1252's own characters, not the Latin-1 controls; 0xA0 up is Latin-1.
  const std::pair<int, const char*> cases[] =
      {
          {0x41, "A"},        {0x80, "\u20AC"}, {0x8A, "\u0160"}, {0x92, "\u2019"},
          {0x9F, "\u0178"},   {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
          {0x81, "\xC2\x81"},  // undefined in 1252: the C1 control of the same value
      };
  for (const auto& [byte, text] : cases) {
    EXPECT_EQ(CodePageChar(byte), text) << byte;
    EXPECT_EQ(CodePageByte(text), byte) << byte;
  }
  // Characters the code page lacks read as '?'; only the first character counts.
  EXPECT_EQ(CodePageByte("\u0633\u0644\u0627\u0645"), '?');  // Persian text
  EXPECT_EQ(CodePageByte("\u03A9"), '?');                    // Greek capital omega
  EXPECT_EQ(CodePageByte("\u0085"), '?');                    // a C1 control 1252 reuses
  EXPECT_EQ(CodePageByte("ab"), 'a');
}

TEST(CodePoints, NCharAndUnicodeAreInverse) {
  for (char32_t c : {U'\0', U'A', U'\u00E9', U'\u0633', U'\u20AC', U'\uFFFF'}) {
    EXPECT_EQ(FirstCodePoint(CodePointChar(c) + "x"), c) << static_cast<int>(c);
  }
  EXPECT_EQ(CodePointChar(U'\u0633'), "\xD8\xB3");
  EXPECT_EQ(FirstCodePoint("\xC3"), U'\uFFFD');  // a sequence cut short
}

}  // namespace
}  // namespace engine
