// Opening what a client names: an instance is opened, never created, by a connection; a database
// file on its own (the Access kind) is checked before anything can write to it, and nothing is
// left beside it after a run, a failure or a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/server/server.h"
#include "engine/types/operations.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class DatabaseOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() / ("database-open-test-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // The names in `dir`.
  static std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  static void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // Runs `sql` in a session on the database file, expecting no error.
  static void Ok(Session& s, const std::string& sql) {
    CollectingSink sink;
    s.Execute(sql, sink);
    ASSERT_TRUE(sink.errors.empty()) << sql << ": " << sink.errors.front().message();
  }

  static std::string Count(Session& s, const std::string& table) {
    CollectingSink sink;
    s.Execute("SELECT COUNT(*) FROM " + table, sink);
    if (!sink.errors.empty() || sink.result_sets.empty()) return "error";
    return FormatForDisplay(sink.result_sets.back().rows.at(0).at(0));
  }

  // The error (number and text) that opening `file` raises, or "opened".
  static std::string OpenError(const fs::path& file, bool create = false) {
    try {
      Session s(file, "", Dialect::kAccess, create);
      return "opened";
    } catch (const SqlError& e) {
      return std::to_string(e.number()) + ": " + e.message();
    }
  }

  fs::path root_;
};

TEST_F(DatabaseOpenTest, AnInstanceIsOpenedNeverCreatedExceptByCreate) {
  fs::path dir = root_ / "TYPO";
  EXPECT_THROW(Instance{dir}, InstanceNotFound);
  EXPECT_FALSE(fs::exists(dir));
  // A folder of that name that holds no instance is no instance either, and stays as it was.
  fs::create_directories(dir);
  EXPECT_THROW(Instance{dir}, InstanceNotFound);
  EXPECT_TRUE(Listing(dir).empty());

  {
    Instance made = Instance::Create(dir);
    Session master(made, "master");
    Ok(master, "CREATE DATABASE shop");
  }
  // Creating again is harmless: the instance and its databases stay.
  Instance again = Instance::Create(dir);
  EXPECT_TRUE(again.DatabaseName("shop").has_value());
  Instance opened(dir);
  EXPECT_TRUE(opened.DatabaseName("shop").has_value());
}

TEST_F(DatabaseOpenTest, AFileThatIsNotAnEngineDatabaseIsRefusedAndNeverWritten) {
  fs::path foreign = root_ / "foreign.mdb";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  struct Case {
    const char* name;
    std::string bytes;  // empty: keep the file as made above
  };
  const Case cases[] = {
      {"empty.mdb", ""},
      {"text.mdb", "not a database at all\n"},
      {"short.mdb", std::string("SQLite format 3\0", 16)},
      {"jet.mdb", std::string("\0\1\0\0Standard Jet DB\0", 20) + std::string(2048, 'x')},
      {"foreign.mdb", ""},
  };
  for (const Case& c : cases) {
    fs::path file = root_ / c.name;
    if (c.name != std::string("foreign.mdb")) WriteAll(file, c.bytes);
    std::string before = ReadAll(file);
    std::set<std::string> listing = Listing(root_);
    for (bool create : {false, true}) {
      EXPECT_EQ(OpenError(file, create),
                "3343: Unrecognized database format '" + file.string() + "'.")
          << c.name;
    }
    EXPECT_EQ(ReadAll(file), before) << c.name;
    EXPECT_EQ(Listing(root_), listing) << c.name;
  }
}

TEST_F(DatabaseOpenTest, AMissingFileOrFolderIsNamedAsJetNamesIt) {
  fs::path missing = root_ / "missing.mdb";
  EXPECT_EQ(OpenError(missing), "3024: Could not find file '" + missing.string() + "'.");
  fs::path nowhere = root_ / "no folder" / "x.mdb";
  const std::string not_valid = "3044: '" + nowhere.string() +
                                "' is not a valid path.  Make sure that the path name is spelled "
                                "correctly and that you are connected to the server on which the "
                                "file resides.";
  EXPECT_EQ(OpenError(nowhere), not_valid);
  EXPECT_EQ(OpenError(nowhere, true), not_valid);
  EXPECT_TRUE(Listing(root_).empty());
}

TEST_F(DatabaseOpenTest, NothingIsLeftBesideTheFileAfterARunAFailureOrAKill) {
  fs::path file = root_ / "shop;Provider=x.mdb";
  {
    Session s(file, "", Dialect::kAccess, true);
    Ok(s, "CREATE TABLE item (id int)");
    Ok(s, "INSERT INTO item VALUES (1)");
    s.SetDatabasePassword("secret");
  }
  const std::set<std::string> only_the_file = {file.filename().string()};
  EXPECT_EQ(Listing(root_), only_the_file);

  EXPECT_EQ(OpenError(file), "3031: Not a valid password.");
  EXPECT_EQ(Listing(root_), only_the_file);

  // A session killed while it has the file open, after a committed write.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Session s(file, "secret", Dialect::kAccess, false);
    CollectingSink sink;
    s.Execute("INSERT INTO item VALUES (2)", sink);
    if (!sink.errors.empty() || write(ready[1], "r", 1) != 1) _exit(2);
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Listing(root_), only_the_file);
  Session after(file, "secret", Dialect::kAccess, false);
  EXPECT_EQ(Count(after, "item"), "2");
}

}  // namespace
}  // namespace engine
