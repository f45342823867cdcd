#include "platform/executable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

class FirstLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("platform_test_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::all);
    fs::remove_all(dir_);
  }
  fs::path Write(const std::string& bytes) {
    fs::path p = dir_ / "ServerName.txt";
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

TEST_F(FirstLineTest, FirstLineUnchangedWithoutItsEnding) {
  struct Case {
    std::string bytes;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {"SRV\\SQLEXPRESS\r\nOTHER\\X\r\n", "SRV\\SQLEXPRESS"},
      {"SRV\\SQLEXPRESS\nOTHER", "SRV\\SQLEXPRESS"},
      {"SRV\\SQLEXPRESS", "SRV\\SQLEXPRESS"},
      {" SRV \t\r\n", " SRV \t"},     // no trimming
      {"\r\nSRV\r\n", std::nullopt},  // an empty first line counts as absent
      {"\nSRV", std::nullopt},
      {"", std::nullopt},
      {"سرور\\X\n", "سرور\\X"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFirstLine(Write(c.bytes)), c.line) << c.bytes;
}

TEST_F(FirstLineTest, MissingFileIsAbsentUnreadableFileIsAnIoError) {
  EXPECT_EQ(ReadFirstLine(dir_ / "ServerName.txt"), std::nullopt);
  fs::create_directory(dir_ / "ServerName.txt");
  EXPECT_THROW(ReadFirstLine(dir_ / "ServerName.txt"), IoError);
  fs::remove(dir_ / "ServerName.txt");
  if (geteuid() != 0) {  // permissions do not stop root
    fs::path p = Write("SRV\r\n");
    fs::permissions(p, fs::perms::none);
    try {
      ReadFirstLine(p);
      FAIL();
    } catch (const IoError& e) {
      EXPECT_STREQ(e.what(), "File access denied");
    }
  }
}

TEST(ExecutableDirTest, IsTheFolderHoldingThisTest) {
  fs::path dir = ExecutableDir();
  EXPECT_TRUE(fs::exists(dir / "platform_test")) << dir;
}

}  // namespace
}  // namespace platform
