// ASCII letter case and the computer name's rule, shared by the engine and the programs.
#include <gtest/gtest.h>

#include "engine/common/ascii.h"
#include "engine/common/computer_name.h"
#include "engine/common/utf16.h"

namespace engine {
namespace {

TEST(AsciiCase, OnlyAsciiLettersChange) {
  // "Sélect شرکت_1": the Latin-1 letter and the Persian letters are UTF-8 bytes above 0x7F.
  const std::string mixed = "S\xC3\xA9lect \xD8\xB4\xD8\xB1\xDA\xA9\xD8\xAA_1[@x]";
  EXPECT_EQ(UpperAscii(mixed), "S\xC3\xA9LECT \xD8\xB4\xD8\xB1\xDA\xA9\xD8\xAA_1[@X]");
  EXPECT_EQ(LowerAscii(mixed), "s\xC3\xA9lect \xD8\xB4\xD8\xB1\xDA\xA9\xD8\xAA_1[@x]");
  // The bytes just outside the letter ranges stay.
  EXPECT_EQ(UpperAscii("`az{"), "`AZ{");
  EXPECT_EQ(LowerAscii("@AZ["), "@az[");
  EXPECT_EQ(UpperAscii(""), "");
}

TEST(ComputerNameRule, HostNameUpToItsFirstDotInUpperCase) {
  const struct {
    std::optional<std::string_view> host;
    std::string name;
  } cases[] = {
      {"build-box.example.org", "BUILD-BOX"},
      {"Kasra", "KASRA"},
      {"PC-01", "PC-01"},
      {"h\xC3\xA9te.local", "H\xC3\xA9TE"},
      // The system tells no name: one that still denotes this machine.
      {std::nullopt, "LOCALHOST"},
      {"", "LOCALHOST"},
      {".example.org", "LOCALHOST"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputerNameFrom(c.host), c.name) << (c.host ? *c.host : "(none)");
  }
}

TEST(ComputerNameRule, ThisMachineHasANameWithoutDotsOrLowerCase) {
  const std::string name = ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find('.'), std::string::npos);
  EXPECT_EQ(name, UpperAscii(name));
}

TEST(Utf16, RoundTripsEveryPlaneAndReplacesWhatIsMalformed) {
  const struct {
    std::string utf8;
    std::string utf16le;
  } round_trips[] = {
      {"", ""},
      {"A", std::string("A\0", 2)},
      // "شرکت": Arabic-block letters, two UTF-8 bytes each.
      {"\xD8\xB4\xD8\xB1\xDA\xA9\xD8\xAA", "\x34\x06\x31\x06\xA9\x06\x2A\x06"},
      {"\xE2\x82\xAC", "\xAC\x20"},                              // U+20AC, three bytes
      {"\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},  // U+1F600, a surrogate pair
      {"\xEF\xBF\xBF", "\xFF\xFF"},                              // U+FFFF, the last of plane 0
  };
  for (const auto& c : round_trips) {
    EXPECT_EQ(Utf16LeFromUtf8(c.utf8), c.utf16le) << c.utf8;
    EXPECT_EQ(Utf8FromUtf16Le(c.utf16le), c.utf8) << c.utf8;
  }
  const std::string kFffdUtf16("\xFD\xFF", 2);
  const struct {
    std::string utf8;
    std::string utf16le;
  } from_bad_utf8[] = {
      {"\x80", kFffdUtf16},                                    // a lone continuation byte
      {"\xC3", kFffdUtf16},                                    // a lead byte at the end
      {"\xC3(", kFffdUtf16 + std::string("(\0", 2)},           // a lead byte without its tail
      {"\xC0\xAF", kFffdUtf16 + kFffdUtf16},                   // an overlong form
      {"\xED\xA0\x80", kFffdUtf16 + kFffdUtf16 + kFffdUtf16},  // an encoded surrogate
      {"\xF4\x90\x80\x80", kFffdUtf16 + kFffdUtf16 + kFffdUtf16 + kFffdUtf16},  // past U+10FFFF
  };
  for (const auto& c : from_bad_utf8) EXPECT_EQ(Utf16LeFromUtf8(c.utf8), c.utf16le);
  const std::string kFffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf8FromUtf16Le(std::string("\x3D\xD8"
                                        "A\0",
                                        4)),
            kFffd + "A");                                           // lone high
  EXPECT_EQ(Utf8FromUtf16Le(std::string("\x00\xDE", 2)), kFffd);    // lone low
  EXPECT_EQ(Utf8FromUtf16Le(std::string("A\0B", 3)), "A" + kFffd);  // odd last byte
}

}  // namespace
}  // namespace engine
