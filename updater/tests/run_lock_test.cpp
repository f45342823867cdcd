// One updater at a time: the run lock taken by RunUpgrade on the SQL Server kinds, and the
// Access file held exclusively for the run.
#include "updater/run_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/server/server.h"
#include "test_env.h"
#include "updater/upgrade_run.h"

namespace updater {
namespace {

using catalogue::Clause;
using catalogue::ProductList;
using catalogue::Step;
using testing::UpdaterTest;
namespace fs = std::filesystem;

constexpr int kTouchpos = 6;

// A progress port that runs `on_table` when the run reaches a table (the middle of a run).
class SteppingProgress : public testing::RecordingProgress {
 public:
  void TableLabel(std::string_view t) override {
    RecordingProgress::TableLabel(t);
    if (on_table) on_table(std::string(t));
  }
  std::function<void(const std::string&)> on_table;
};

class RunLockTest : public UpdaterTest {
 protected:
  // Two steps with a reconnect point between them.
  static ProductList TwoSteps() {
    Clause create;
    create.kind = Clause::Kind::kCreate;
    create.column = "a";
    create.type = "integer";
    ProductList list;
    list.key = "Touchpos";
    list.steps = {Step{1, "T_One", {create}}, Step{2, "T_Two", {create}}};
    list.reconnect_after = {1};
    return list;
  }

  // A second updater's state on the same data root, for product Touchpos.
  std::unique_ptr<MainState> Second() {
    client::ClientSettings cs;
    cs.data_root = data_root();
    auto s = std::make_unique<MainState>(platform::Settings{}, cs, exe_dir(), second_progress_);
    s->selection.sql_version_item = 0;
    s->selection.product_item = kTouchpos;
    return s;
  }

  RunOutcome Run(MainState& state) {
    return RunUpgrade(state, dialog_, [this](std::string_view) { return &list_; });
  }

  // The second updater's run, expected refused: the computer it names.
  std::string Refused() {
    auto second = Second();
    try {
      Run(*second);
    } catch (const RunLockHeld& e) {
      EXPECT_NE(std::string(e.what()).find("computer '" + e.computer() + "'"), std::string::npos)
          << e.what();
      EXPECT_TRUE(second_progress_.tables.empty()) << "the refused run did a step";
      return e.computer();
    }
    ADD_FAILURE() << "the second updater was not refused";
    return "";
  }

  ProductList list_ = TwoSteps();
  testing::RecordingProgress second_progress_;
};

TEST_F(RunLockTest, ASecondUpdaterRefusesNamingTheFirstsComputerAcrossItsReconnects) {
  SteppingProgress progress;
  client::ClientSettings cs;
  cs.data_root = data_root();
  MainState first(platform::Settings{}, cs, exe_dir(), progress);
  first.selection.sql_version_item = 0;
  first.selection.product_item = kTouchpos;
  std::vector<std::string> holders;
  // At each step, the second before step 1 and after the reconnect that follows it.
  progress.on_table = [&](const std::string&) { holders.push_back(Refused()); };
  ASSERT_EQ(Run(first), RunOutcome::kCompleted);
  EXPECT_EQ(first.connection.open_count(), 2);  // the reconnect point was passed
  EXPECT_EQ(holders, (std::vector<std::string>{LocalComputerName(), LocalComputerName()}));
  EXPECT_EQ(progress.completed.size(), 1u);
  // Once the first has finished, the next run goes ahead.
  auto second = Second();
  EXPECT_EQ(Run(*second), RunOutcome::kCompleted);
}

TEST_F(RunLockTest, AKilledUpdaterLeavesTheDatabaseFree) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char ok = 'n';
    try {
      auto state = Second();
      if (OpenConnection(*state, dialog_)) {
        RunLock lock(*state, "KILLED-PC");
        ok = 'y';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) pause();
      }
    } catch (...) {
    }
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    _exit(1);
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');
  EXPECT_EQ(Refused(), "KILLED-PC");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  auto state = Second();
  EXPECT_EQ(Run(*state), RunOutcome::kCompleted);
}

// An Access file is the run's alone: while the run has it nothing else opens it (3045), a run
// does not start while another connection has it, and the query console's connection (not a
// run's) leaves it shared.
TEST_F(RunLockTest, AnAccessFileIsHeldExclusivelyForTheRun) {
  const fs::path file = root_ / "touch.mdb";
  engine::Session(file, "", engine::Dialect::kAccess, true);
  const std::string text = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string();
  client::ClientSettings cs;
  cs.data_root = data_root();
  const auto open_other = [&]() -> std::string {
    client::Connection other(cs);
    try {
      other.Open(text);
    } catch (const client::ProviderError& e) {
      return e.what();
    }
    return "opened";
  };
  const std::string in_use = "Could not use '" + file.string() + "'; file already in use.";

  SteppingProgress progress;
  MainState first(platform::Settings{}, cs, exe_dir(), progress);
  first.selection.kind = DatabaseKind::kAccess;
  first.selection.product_item = kTouchpos;
  first.backup_before_run = false;
  dialog_.file = file.string();
  std::vector<std::string> others;
  progress.on_table = [&](const std::string&) { others.push_back(open_other()); };
  ASSERT_EQ(Run(first), RunOutcome::kCompleted);
  EXPECT_EQ(others, (std::vector<std::string>{in_use, in_use}));

  // Shared connections (the console's) do not shut each other out; a run waits for them all.
  ASSERT_TRUE(OpenConnection(first, dialog_));
  EXPECT_EQ(open_other(), "opened");
  client::Connection holder(cs);
  holder.Open(text);
  MainState second(platform::Settings{}, cs, exe_dir(), second_progress_);
  second.selection = first.selection;
  second.backup_before_run = false;
  try {
    Run(second);
    ADD_FAILURE() << "a run started while another connection had the file";
  } catch (const client::ProviderError& e) {
    EXPECT_EQ(std::string(e.what()), in_use);
  }
  EXPECT_TRUE(second_progress_.tables.empty());
  holder.Close();
  first.connection.Close();
  EXPECT_EQ(Run(second), RunOutcome::kCompleted);
}

}  // namespace
}  // namespace updater
