// ASCII letter case and the computer name's rule, shared by the engine and the programs.
#include <gtest/gtest.h>

#include "engine/common/ascii.h"
#include "engine/common/computer_name.h"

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

}  // namespace
}  // namespace engine
