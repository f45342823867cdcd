// Registers the ODBC drivers the tests use in an odbcinst.ini of their own (ODBCSYSINI, ODBCINI),
// so that no machine-wide ODBC or FreeTDS configuration plays a part.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class OdbcTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("client_odbc_env_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    for (const char* driver : {SQLITE3_ODBC_DRIVER, FREETDS_ODBC_DRIVER}) {
      ASSERT_TRUE(fs::exists(driver)) << "ODBC driver missing: " << driver;
    }
    std::ofstream(dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=" << SQLITE3_ODBC_DRIVER
                                         << "\n\n[FreeTDS]\nDriver=" << FREETDS_ODBC_DRIVER << "\n";
    std::ofstream(dir_ / "odbc.ini");
    std::ofstream(dir_ / "freetds.conf");
    setenv("ODBCSYSINI", dir_.c_str(), 1);
    setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
    setenv("FREETDSCONF", (dir_ / "freetds.conf").c_str(), 1);
    // The SQLite driver has no wide-text entry points: the driver manager converts the UTF-16
    // text to the locale's character set for it, which must therefore be UTF-8.
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { fs::remove_all(dir_); }

 private:
  fs::path dir_;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new OdbcTestEnvironment);

}  // namespace
