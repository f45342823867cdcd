// The backup before a run's first statement: taken and verified, restorable with the restore
// tool's core after a failing step, refused cleanly, turned off, pruned, and named in the error.
#include "updater/backup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "client/provider_error.h"
#include "platform/executable.h"
#include "restorer/restore_run.h"
#include "test_env.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

using catalogue::Clause;
using catalogue::OwnStatement;
using catalogue::ProductList;
using catalogue::Step;

// Every table's rows, by table name.
using Snapshot = std::map<std::string, std::vector<std::vector<client::Value>>>;

Clause Statement(std::string text) {
  Clause c;
  c.kind = Clause::Kind::kStatement;
  c.statement.text = std::move(text);
  return c;
}

Clause Add(std::string column, std::string type) {
  Clause c;
  c.kind = Clause::Kind::kAdd;
  c.column = std::move(column);
  c.type = std::move(type);
  return c;
}

class BackupTest : public testing::UpdaterTest {
 protected:
  void SetUp() override {
    UpdaterTest::SetUp();
    Open(0);
    Setup("CREATE TABLE Polis (Id int PRIMARY KEY, Name nvarchar(40))");
    Setup("INSERT INTO Polis VALUES (1, N'الف'), (2, N'O''Brien'), (3, NULL)");
    Setup("CREATE TABLE Hesab (Code int, Mablagh money)");
    Setup("INSERT INTO Hesab VALUES (10, 12.5), (11, -3)");
    state_->connection.Close();
    state_->backup_before_run = true;
    // A step that changes the database, then one the server refuses.
    list_.key = "Agency";
    list_.steps = {Step{1, "Polis", {Add("Tel", "nvarchar(20)"), Statement("DELETE FROM Hesab")}},
                   Step{2, "Hesab", {Statement("INSERT INTO NoSuchTable VALUES (1)")}}};
  }

  RunOutcome Run() {
    state_->selection.product_item = 0;
    return RunUpgrade(*state_, dialog_, [this](std::string_view) { return &list_; });
  }

  Snapshot Current() {
    Open(0);
    Snapshot s;
    for (const std::string& t : state_->connection.TableList()) {
      s[t] = state_->connection.ExecuteQuery("SELECT * FROM [" + t + "]").rows;
    }
    state_->connection.Close();
    return s;
  }

  std::vector<fs::path> Backups(const fs::path& folder) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    return files;
  }

  ProductList list_;
};

TEST_F(BackupTest, FailingStepThenRestoreGivesTheDatabaseBack) {
  Snapshot before = Current();
  ClearLog();
  std::string message;
  try {
    Run();
    FAIL() << "the second step should fail";
  } catch (const client::ProviderError& e) {
    message = e.message();
  }
  ASSERT_TRUE(state_->backup_file);
  const std::string file = *state_->backup_file;
  EXPECT_EQ(fs::path(file).parent_path(), LocalBackupFolder(exe_dir()));
  EXPECT_TRUE(fs::path(file).filename().string().starts_with("Agency_Agency_")) << file;

  // The backup and its check come first, logged like any other statement; then the steps.
  std::vector<std::string> sql = LoggedSql();
  ASSERT_GE(sql.size(), 3u);
  EXPECT_EQ(sql[0], "BACKUP DATABASE [Agency] TO DISK = '" + file + "' WITH INIT");
  EXPECT_EQ(sql[1], "RESTORE VERIFYONLY FROM DISK = '" + file + "'");
  EXPECT_TRUE(Logged()[0].ok && Logged()[1].ok);

  // The server's text, then one line naming the file and the restore tool.
  size_t newline = message.find('\n');
  ASSERT_NE(newline, std::string::npos) << message;
  EXPECT_NE(message.substr(0, newline).find("NoSuchTable"), std::string::npos) << message;
  EXPECT_EQ(message.substr(newline + 1), RestoreHint(file));
  EXPECT_NE(RestoreHint(file).find(file), std::string::npos);

  state_->connection.Close();
  ASSERT_FALSE(Current() == before) << "the first step changed nothing";
  client::ClientSettings cs;
  cs.data_root = data_root();
  restorer::Restorer r({}, cs, exe_dir());
  ASSERT_EQ(r.Restore({restorer::ServerKind::kSql2000, "Agency", file, true}),
            restorer::RestoreOutcome::kRestored);
  r.connection().Close();
  EXPECT_TRUE(Current() == before);
}

// A backup that cannot be written stops the run before any step statement, the database as it
// was: a folder that cannot be made, and a file the server cannot write (a folder already holds
// its name, for each second the run may take).
TEST_F(BackupTest, FailedBackupChangesNothingAndSendsNoStep) {
  Snapshot before = Current();
  fs::path blocker = root_ / "plain-file";
  std::ofstream(blocker) << "x";
  struct Case {
    const char* name;
    fs::path dir;
    bool server_refuses;
  };
  const Case cases[] = {{"folder under a file", blocker / "backups", false},
                        {"file name taken by a folder", root_ / "taken", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->backup_dir = c.dir;
    if (c.server_refuses) {
      std::time_t now = std::time(nullptr);
      for (std::time_t t = now; t < now + 5; ++t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        fs::create_directories(c.dir / BackupFileName("Agency", "Agency", tm, ".bak"));
      }
    }
    ClearLog();
    if (c.server_refuses) {
      EXPECT_THROW(Run(), client::ProviderError);
    } else {
      EXPECT_THROW(Run(), platform::IoError);
    }
    EXPECT_FALSE(state_->backup_file);
    for (const std::string& s : LoggedSql()) {
      EXPECT_TRUE(s.starts_with("BACKUP DATABASE")) << "sent after a failed backup: " << s;
    }
    EXPECT_TRUE(progress_.completed.empty());
    state_->connection.Close();
    EXPECT_TRUE(Current() == before);
  }
}

TEST_F(BackupTest, NoBackupSendsNoBackupStatement) {
  state_->backup_before_run = false;
  ClearLog();
  EXPECT_THROW(Run(), client::ProviderError);
  for (const std::string& s : LoggedSql()) {
    EXPECT_EQ(s.find("BACKUP"), std::string::npos) << s;
  }
  EXPECT_FALSE(state_->backup_file);
  EXPECT_TRUE(Backups(LocalBackupFolder(exe_dir())).empty());
}

TEST_F(BackupTest, CompletedRunKeepsItsBackupAndTheMessageIsUnchanged) {
  list_.steps.pop_back();
  EXPECT_EQ(Run(), RunOutcome::kCompleted);
  ASSERT_TRUE(state_->backup_file);
  EXPECT_TRUE(fs::is_regular_file(*state_->backup_file));
  EXPECT_EQ(progress_.completed, std::vector<std::string>{std::string(kCompletionMessage)});
}

TEST(BackupNames, FileNameAndPruning) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 15;
  tm.tm_hour = 14;
  tm.tm_min = 25;
  tm.tm_sec = 1;
  EXPECT_EQ(BackupFileName("Agency", "Agency", tm, ".bak"), "Agency_Agency_20261215_142501.bak");

  fs::path dir = fs::temp_directory_path() / ("backup_prune_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::vector<std::string> ours = {
      "Agency_Agency_20261201_090000.bak", "Agency_Agency_20261214_235959.bak",
      "Agency_Agency_20261215_000000.bak", "Agency_Agency_20261215_142501.bak"};
  const std::vector<std::string> others = {
      "Agency_Other_20200101_000000.bak",   // another database
      "Folio_Agency_20200101_000000.bak",   // another product
      "Agency_Agency_20200101_000000.mdb",  // another extension
      "Agency_Agency_2020.bak",             // not our time stamp
      "Agency_Agency_2020010x_000000.bak",  // not our time stamp
      "my notes.txt"};
  for (const auto& n : ours) std::ofstream(dir / n) << n;
  for (const auto& n : others) std::ofstream(dir / n) << n;

  PruneBackups(dir, "Agency", "Agency", ".bak", 2);
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(fs::exists(dir / ours[i]), i >= 2) << ours[i];
  }
  for (const auto& n : others) EXPECT_TRUE(fs::exists(dir / n)) << n;
  PruneBackups(dir, "Agency", "Agency", ".bak", 5);  // fewer than kept: nothing removed
  EXPECT_TRUE(fs::exists(dir / ours[2]) && fs::exists(dir / ours[3]));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace updater
