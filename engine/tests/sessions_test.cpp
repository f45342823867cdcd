// Many sessions on one database: each sees the schema as committed by the others, object ids are
// never handed out twice, reads do not wait for writers, writers wait for each other (or give up
// after LOCK_TIMEOUT, or are chosen as a deadlock victim), and the list of databases changes one
// session at a time. Sessions run as threads of this process and, where it matters, as processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/server/server.h"
#include "engine/storage/sqlite_file.h"
#include "engine/types/operations.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

using namespace std::chrono_literals;

std::vector<int> Numbers(const CollectingSink& sink) {
  std::vector<int> out;
  for (const auto& e : sink.errors) out.push_back(e.number());
  return out;
}

std::string Describe(const CollectingSink& sink) {
  std::string out;
  for (const auto& e : sink.errors) out += std::to_string(e.number()) + ": " + e.message() + "\n";
  return out;
}

class SessionsTest : public testing::Test {
 protected:
  void SetUp() override {
    // On a memory file system: these tests are about locks, and a sync per commit would only
    // slow them down.
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    root_ = base / ("sessions-test-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    instance_ = std::make_unique<Instance>(Instance::Create(root_ / "MSSQLSERVER"));
    Session master(*instance_, "master");
    Ok(master, "CREATE DATABASE shop");
  }

  void TearDown() override {
    instance_.reset();
    fs::remove_all(root_);
  }

  std::unique_ptr<Session> Open(const std::string& db = "shop") {
    return std::make_unique<Session>(*instance_, db);
  }

  static CollectingSink Run(Session& s, const std::string& sql) {
    CollectingSink sink;
    s.Execute(sql, sink);
    return sink;
  }

  static void Ok(Session& s, const std::string& sql) {
    CollectingSink sink = Run(s, sql);
    ASSERT_TRUE(sink.errors.empty()) << sql << "\n" << Describe(sink);
  }

  // The first column of the first row of the last result set, as text.
  static std::string Scalar(Session& s, const std::string& sql) {
    CollectingSink sink = Run(s, sql);
    EXPECT_TRUE(sink.errors.empty()) << sql << "\n" << Describe(sink);
    if (sink.result_sets.empty() || sink.result_sets.back().rows.empty()) return "<none>";
    return FormatForDisplay(sink.result_sets.back().rows[0][0]);
  }

  // Runs a batch on shop in another process (a catalogue of its own); true when it succeeded.
  bool InAnotherProcess(const std::string& sql) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      int code = 0;
      {
        Instance instance(root_ / "MSSQLSERVER");
        Session s(instance, "shop");
        CollectingSink sink;
        if (!s.Execute(sql, sink)) code = 1;
      }
      _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  fs::path root_;
  std::unique_ptr<Instance> instance_;
};

// ---- The schema as committed ------------------------------------------------------------------

TEST_F(SessionsTest, AnOlderSessionChecksRowsAgainstTheSchemaAnotherSessionChanged) {
  auto older = Open();
  auto other = Open();
  Ok(*older, "CREATE TABLE t (k int, a int, s nvarchar(50))");
  Ok(*older,
     "CREATE PROCEDURE p_ins @k int, @a int, @s nvarchar(60) AS INSERT INTO t VALUES "
     "(@k, @a, @s)");
  Ok(*older, "EXEC p_ins 1, 1, N'x'; EXEC p_ins 1, 1, N'y'");  // plans cached in the procedure
  Ok(*other, "DELETE FROM t WHERE s = N'y'");
  Ok(*other, "ALTER TABLE t ALTER COLUMN a int NOT NULL");
  Ok(*other, "ALTER TABLE t ALTER COLUMN s nvarchar(10)");
  Ok(*other, "CREATE UNIQUE INDEX ux_k ON t (k)");
  struct Case {
    std::string sql;
    int error;
  };
  const std::string long_text = "N'" + std::string(44, 'z') + "'";
  for (const Case& c :
       {Case{"INSERT INTO t VALUES (2, NULL, N'n')", 515}, Case{"EXEC p_ins 3, NULL, N'n'", 515},
        Case{"INSERT INTO t VALUES (4, 4, " + long_text + ")", 8152},
        Case{"EXEC p_ins 5, 5, " + long_text, 8152},
        Case{"INSERT INTO t VALUES (1, 1, N'dup')", 2601}, Case{"EXEC p_ins 1, 1, N'dup'", 2601}}) {
    CollectingSink sink = Run(*older, c.sql);
    EXPECT_EQ(Numbers(sink), std::vector<int>{c.error}) << c.sql << "\n" << Describe(sink);
  }
  EXPECT_EQ(Scalar(*other, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(SessionsTest, ASessionChecksRowsAgainstTheSchemaAnotherProcessChanged) {
  auto older = Open();
  Ok(*older, "CREATE TABLE t (k int, a int)");
  Ok(*older, "INSERT INTO t VALUES (1, 1)");
  ASSERT_TRUE(
      InAnotherProcess("ALTER TABLE t ALTER COLUMN a int NOT NULL; "
                       "CREATE UNIQUE INDEX ux_k ON t (k)"));
  CollectingSink null_a = Run(*older, "INSERT INTO t VALUES (2, NULL)");
  EXPECT_EQ(Numbers(null_a), std::vector<int>{515}) << Describe(null_a);
  CollectingSink dup_k = Run(*older, "INSERT INTO t VALUES (1, 2)");
  EXPECT_EQ(Numbers(dup_k), std::vector<int>{2601}) << Describe(dup_k);
  EXPECT_EQ(Scalar(*older, "SELECT COUNT(*) FROM t"), "1");
}

TEST_F(SessionsTest, ObjectIdsAreNeverHandedOutTwice) {
  auto older = Open();
  auto other = Open();
  Ok(*older, "SELECT COUNT(*) FROM sys.objects");  // the older session's catalogue is loaded
  Ok(*other, "CREATE TABLE base (n int)");
  Ok(*other, "CREATE VIEW v_a AS SELECT n FROM base");
  Ok(*older, "CREATE PROCEDURE p_b AS SELECT 1");
  ASSERT_TRUE(InAnotherProcess("CREATE PROCEDURE p_c AS SELECT 2"));
  Ok(*older, "CREATE FUNCTION f_d() RETURNS int AS BEGIN RETURN 4 END");
  for (Session* s : {older.get(), other.get()}) {
    EXPECT_EQ(Scalar(*s,
                     "SELECT COUNT(DISTINCT object_id) FROM sys.objects WHERE name IN "
                     "('base', 'v_a', 'p_b', 'p_c', 'f_d')"),
              "5");
    EXPECT_EQ(Scalar(*s, "SELECT COUNT(*) FROM v_a"), "0");
  }
}

TEST_F(SessionsTest, AnOlderSessionSeesObjectsDroppedAndCreatedAgain) {
  auto older = Open();
  auto other = Open();
  Ok(*older, "CREATE TABLE t (n int)");
  Ok(*older, "INSERT INTO t VALUES (1)");
  Ok(*other, "DROP TABLE t");
  Ok(*other, "CREATE TABLE t (word nvarchar(5) NOT NULL)");
  CollectingSink old_shape = Run(*older, "INSERT INTO t (n) VALUES (2)");
  EXPECT_EQ(Numbers(old_shape), std::vector<int>{207}) << Describe(old_shape);
  Ok(*older, "INSERT INTO t (word) VALUES (N'abc')");
  EXPECT_EQ(Scalar(*other, "SELECT word FROM t"), "abc");

  // What the older session creates or adds after the other did is refused with the server's
  // own errors, never a storage failure.
  Ok(*other, "CREATE TABLE u (n int)");
  Ok(*other, "ALTER TABLE t ADD extra int");
  // The lists a client asks for between batches are the committed ones too.
  std::vector<std::string> tables = older->TableList();
  EXPECT_NE(std::find(tables.begin(), tables.end(), "u"), tables.end());
  EXPECT_EQ(older->ColumnList("t"), (std::vector<std::string>{"word", "extra"}));
  struct Case {
    std::string sql;
    int error;
    std::string message;
  };
  for (const Case& c :
       {Case{"CREATE TABLE u (m int)", 2714,
             "There is already an object named 'u' in the database."},
        Case{"ALTER TABLE t ADD extra int", 2705,
             "Column names in each table must be unique. Column name 'extra' in table 't' is "
             "specified more than once."}}) {
    CollectingSink sink = Run(*older, c.sql);
    ASSERT_EQ(Numbers(sink), std::vector<int>{c.error}) << c.sql << "\n" << Describe(sink);
    EXPECT_EQ(sink.errors[0].message(), c.message);
  }
}

// ---- Locks ------------------------------------------------------------------------------------

TEST_F(SessionsTest, WritersAndReadersRunTogetherWithoutErrors) {
  auto setup = Open();
  Ok(*setup, "CREATE TABLE t (id int IDENTITY PRIMARY KEY, writer int, n int)");
  constexpr int kWriters = 4, kRows = 5000, kReaders = 2;
  std::atomic<int> writers_left{kWriters};
  std::vector<std::future<std::string>> writers, readers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::async(std::launch::async, [&, w] {
      auto s = Open();
      CollectingSink sink = Run(*s, "DECLARE @i int = 0; WHILE @i < " + std::to_string(kRows) +
                                        " BEGIN INSERT INTO t (writer, n) VALUES (" +
                                        std::to_string(w) + ", @i); SET @i += 1; END");
      --writers_left;
      return Describe(sink);
    }));
  }
  for (int r = 0; r < kReaders; ++r) {
    readers.push_back(std::async(std::launch::async, [&] {
      auto s = Open();
      int64_t last = -1;
      int reads = 0;
      while (writers_left > 0 || reads == 0) {
        CollectingSink sink = Run(*s, "SELECT COUNT(*) FROM t");
        if (!sink.errors.empty()) return Describe(sink);
        int64_t count = sink.result_sets.at(0).rows.at(0).at(0).int_value();
        if (count < last) return "count went back from " + std::to_string(last);
        last = count;
        ++reads;
      }
      return std::string();
    }));
  }
  for (auto& f : writers) EXPECT_EQ(f.get(), "");
  for (auto& f : readers) EXPECT_EQ(f.get(), "");
  EXPECT_EQ(Scalar(*setup, "SELECT COUNT(*) FROM t"), std::to_string(kWriters * kRows));
  EXPECT_EQ(Scalar(*setup, "SELECT COUNT(DISTINCT id) FROM t"), std::to_string(kWriters * kRows));
}

TEST_F(SessionsTest, AWriterWaitsForAnOpenTransactionThenGoesOn) {
  auto holder = Open();
  auto waiter = Open();
  Ok(*holder, "CREATE TABLE t (n int)");
  Ok(*holder, "BEGIN TRANSACTION; INSERT INTO t VALUES (1)");
  // A reader is not held up by the open transaction, and does not see its row.
  EXPECT_EQ(Scalar(*waiter, "SELECT COUNT(*) FROM t"), "0");
  auto done = std::async(std::launch::async, [&] {
    CollectingSink sink = Run(*waiter, "INSERT INTO t VALUES (2); SELECT COUNT(*) FROM t");
    return sink;
  });
  EXPECT_EQ(done.wait_for(300ms), std::future_status::timeout);
  Ok(*holder, "COMMIT");
  CollectingSink sink = done.get();
  ASSERT_TRUE(sink.errors.empty()) << Describe(sink);
  EXPECT_EQ(FormatForDisplay(sink.result_sets.at(0).rows.at(0).at(0)), "2");
}

TEST_F(SessionsTest, LockTimeoutEndsTheStatementAndTheBatchGoesOn) {
  auto holder = Open();
  auto waiter = Open();
  Ok(*holder, "CREATE TABLE t (n int)");
  EXPECT_EQ(Scalar(*waiter, "SELECT @@LOCK_TIMEOUT"), "-1");
  Ok(*holder, "BEGIN TRANSACTION; INSERT INTO t VALUES (1)");
  auto start = std::chrono::steady_clock::now();
  CollectingSink sink = Run(*waiter,
                            "SET LOCK_TIMEOUT 100; INSERT INTO t VALUES (2); "
                            "IF @@ERROR = 1222 SELECT @@LOCK_TIMEOUT");
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(Numbers(sink), std::vector<int>{1222}) << Describe(sink);
  EXPECT_EQ(sink.errors[0].message(), "Lock request time out period exceeded.");
  EXPECT_EQ(sink.errors[0].severity(), 16);
  EXPECT_GE(waited, 100ms);
  ASSERT_EQ(sink.result_sets.size(), 1u);
  EXPECT_EQ(FormatForDisplay(sink.result_sets[0].rows.at(0).at(0)), "100");
  // LOCK_TIMEOUT 0 does not wait at all; a value that is no number is refused.
  CollectingSink at_once = Run(*waiter, "SET LOCK_TIMEOUT 0; DELETE FROM t");
  EXPECT_EQ(Numbers(at_once), std::vector<int>{1222}) << Describe(at_once);
  EXPECT_EQ(Numbers(Run(*waiter, "SET LOCK_TIMEOUT -5")), std::vector<int>{102});
  Ok(*holder, "ROLLBACK");
  Ok(*waiter, "INSERT INTO t VALUES (3)");
  EXPECT_EQ(Scalar(*waiter, "SELECT SUM(n) FROM t"), "3");
}

TEST_F(SessionsTest, TwoTransactionsThatReadThenWriteMakeOneADeadlockVictim) {
  auto first = Open();
  auto second = Open();
  Ok(*first, "CREATE TABLE t (n int)");
  Ok(*first, "INSERT INTO t VALUES (1)");
  Ok(*first, "BEGIN TRANSACTION; SELECT COUNT(*) FROM t");
  Ok(*second, "BEGIN TRANSACTION; SELECT COUNT(*) FROM t");
  Ok(*first, "INSERT INTO t VALUES (10)");
  auto victim = std::async(std::launch::async, [&] {
    return Run(*second, "INSERT INTO t VALUES (100); SELECT 'batch went on'");
  });
  EXPECT_EQ(victim.wait_for(200ms), std::future_status::timeout);
  Ok(*first, "COMMIT");
  CollectingSink sink = victim.get();
  ASSERT_EQ(Numbers(sink), std::vector<int>{1205}) << Describe(sink);
  EXPECT_EQ(sink.errors[0].message(),
            "Transaction (Process ID 51) was deadlocked on lock resources with another process "
            "and has been chosen as the deadlock victim. Rerun the transaction.");
  EXPECT_TRUE(sink.result_sets.empty());  // the batch ended
  EXPECT_EQ(Scalar(*second, "SELECT @@TRANCOUNT"), "0");
  EXPECT_EQ(Scalar(*second, "SELECT SUM(n) FROM t"), "11");

  // When the transaction holding the lock rolls back instead, the waiting one goes on.
  Ok(*first, "BEGIN TRANSACTION; SELECT COUNT(*) FROM t");
  Ok(*second, "BEGIN TRANSACTION; SELECT COUNT(*) FROM t");
  Ok(*first, "INSERT INTO t VALUES (1000)");
  auto goes_on = std::async(std::launch::async,
                            [&] { return Run(*second, "INSERT INTO t VALUES (100); COMMIT"); });
  EXPECT_EQ(goes_on.wait_for(200ms), std::future_status::timeout);
  Ok(*first, "ROLLBACK");
  CollectingSink after = goes_on.get();
  EXPECT_TRUE(after.errors.empty()) << Describe(after);
  EXPECT_EQ(Scalar(*first, "SELECT SUM(n) FROM t"), "111");
}

TEST_F(SessionsTest, ATransactionThatOnlyWorkedOnVariablesWritesAfterAnotherSessionsCommit) {
  auto first = Open();
  auto second = Open();
  Ok(*first, "CREATE TABLE t (n int)");
  // Variables set, tested, printed and passed to dynamic SQL read nothing of the database: the
  // transaction holds no older view of it, so another session's commit is no conflict for it.
  Ok(*second,
     "BEGIN TRANSACTION; DECLARE @i int = 1, @s nvarchar(20) = N'x'; SET @i += 1;"
     " WHILE @i < 5 SET @i = @i + 1; IF @i = 5 AND @s <> N'' SET @s = -@i; PRINT @s;"
     " EXEC sp_executesql N'SET @o = @a * 2', N'@a int, @o int OUTPUT', @i, @i OUTPUT");
  Ok(*first, "INSERT INTO t VALUES (1)");
  Ok(*second, "INSERT INTO t VALUES (2); COMMIT");
  EXPECT_EQ(Scalar(*first, "SELECT SUM(n) FROM t"), "3");
  // A transaction that has read the table is the deadlock victim, as before.
  Ok(*second, "BEGIN TRANSACTION; DECLARE @n int = (SELECT COUNT(*) FROM t)");
  Ok(*first, "INSERT INTO t VALUES (4)");
  EXPECT_EQ(Numbers(Run(*second, "INSERT INTO t VALUES (8)")), std::vector<int>{1205});
  EXPECT_EQ(Scalar(*second, "SELECT @@TRANCOUNT"), "0");
  EXPECT_EQ(Scalar(*second, "SELECT SUM(n) FROM t"), "7");
}

// ---- Application locks (sp_getapplock) ---------------------------------------------------------

// The return code of sp_getapplock for a Session-owned lock, with a timeout in milliseconds.
std::string GetAppLock(Session& s, const std::string& resource, const std::string& mode,
                       int timeout, const std::string& db = "shop") {
  CollectingSink sink;
  s.Execute("USE " + db + "; DECLARE @r int; EXEC @r = sp_getapplock '" + resource + "', '" + mode +
                "', 'Session', " + std::to_string(timeout) + "; SELECT @r",
            sink);
  EXPECT_TRUE(sink.errors.empty()) << Describe(sink);
  if (sink.result_sets.empty() || sink.result_sets.back().rows.empty()) return "<none>";
  return FormatForDisplay(sink.result_sets.back().rows[0][0]);
}

// Lock compatibility between two sessions, as SQL Server documents it.
TEST_F(SessionsTest, AppLockModesConflictAsDocumented) {
  struct Case {
    const char* held;
    const char* requested;
    const char* code;  // 0 granted, -1 timed out
  };
  const Case cases[] = {
      {"Shared", "Shared", "0"},           {"Shared", "Update", "0"},
      {"Shared", "IntentExclusive", "-1"}, {"Update", "Update", "-1"},
      {"Update", "IntentShared", "0"},     {"IntentExclusive", "IntentExclusive", "0"},
      {"IntentExclusive", "Shared", "-1"}, {"IntentShared", "IntentExclusive", "0"},
      {"IntentShared", "Exclusive", "-1"}, {"Exclusive", "IntentShared", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.held) + " then " + c.requested);
    auto a = Open();
    auto b = Open();
    ASSERT_EQ(GetAppLock(*a, "r", c.held, 0), "0");
    EXPECT_EQ(GetAppLock(*b, "r", c.requested, 0), c.code);
    // Another resource, or the same name in another database, is another lock.
    EXPECT_EQ(GetAppLock(*b, "r2", c.requested, 0), "0");
    EXPECT_EQ(GetAppLock(*b, "r", c.requested, 0, "master"), "0");
  }
}

// The documented example of APPLOCK_MODE and APPLOCK_TEST: user A holds a Shared lock in its
// transaction; user B holds none, could get a Shared lock, not an Exclusive one.
TEST_F(SessionsTest, AppLockTestSeesAnotherSessionsLock) {
  auto a = Open();
  auto b = Open();
  Ok(*a,
     "BEGIN TRAN; EXEC sp_getapplock @DbPrincipal = 'public', @Resource = 'Form1', "
     "@LockMode = 'Shared', @LockOwner = 'Transaction'");
  Ok(*b, "BEGIN TRAN");
  EXPECT_EQ(Scalar(*b, "SELECT APPLOCK_MODE('public', 'Form1', 'Transaction')"), "NoLock");
  EXPECT_EQ(Scalar(*b, "SELECT APPLOCK_TEST('public', 'Form1', 'Shared', 'Transaction')"), "1");
  EXPECT_EQ(Scalar(*b, "SELECT APPLOCK_TEST('public', 'Form1', 'Exclusive', 'Transaction')"), "0");
  Ok(*a, "COMMIT");
  EXPECT_EQ(Scalar(*b, "SELECT APPLOCK_TEST('public', 'Form1', 'Exclusive', 'Transaction')"), "1");
  Ok(*b, "COMMIT");
}

TEST_F(SessionsTest, AWaitingAppLockIsGrantedWhenTheHolderReleasesIt) {
  auto a = Open();
  auto b = Open();
  ASSERT_EQ(GetAppLock(*a, "r", "Exclusive", 0), "0");
  EXPECT_EQ(GetAppLock(*b, "r", "Shared", 50), "-1");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Ok(*a, "EXEC sp_releaseapplock 'r', 'Session'");
  });
  EXPECT_EQ(GetAppLock(*b, "r", "Shared", 5000), "1");
  release.join();
  // A transaction's lock is freed by its COMMIT; a session's by the session's end.
  Ok(*b, "EXEC sp_releaseapplock 'r', 'Session'");
  Ok(*a, "BEGIN TRAN; EXEC sp_getapplock 'r', 'Exclusive'");
  EXPECT_EQ(GetAppLock(*b, "r", "Shared", 0), "-1");
  Ok(*a, "COMMIT");
  EXPECT_EQ(GetAppLock(*b, "r", "Exclusive", 0), "0");
  b.reset();
  EXPECT_EQ(GetAppLock(*a, "r", "Exclusive", 0), "0");
}

TEST_F(SessionsTest, AKilledProcessLeavesNoAppLockBehind) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Instance instance(root_ / "MSSQLSERVER");
    Session s(instance, "shop");
    CollectingSink sink;
    s.Execute("EXEC sp_getapplock 'r', 'Exclusive', 'Session'", sink);
    char ok = sink.errors.empty() ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');
  auto s = Open();
  EXPECT_EQ(GetAppLock(*s, "r", "Shared", 0), "-1");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(GetAppLock(*s, "r", "Exclusive", 0), "0");
}

// ---- The list of databases ----------------------------------------------------------------------

// Runs `sql` on master from `n` sessions at once, as threads or as processes; returns how many
// succeeded and the error numbers of the others.
class DatabaseListTest : public SessionsTest, public testing::WithParamInterface<bool> {
 protected:
  std::vector<int> AllAtOnce(const std::vector<std::string>& batches) {
    const bool processes = GetParam();
    std::vector<int> results;  // 0 for success, else the first error number
    if (!processes) {
      std::vector<std::future<int>> runs;
      std::atomic<int> ready{0};
      for (const std::string& sql : batches) {
        runs.push_back(std::async(std::launch::async, [&, sql] {
          Session s(*instance_, "master");
          ++ready;
          while (ready < static_cast<int>(batches.size())) std::this_thread::yield();
          CollectingSink sink = Run(s, sql);
          return sink.errors.empty() ? 0 : sink.errors[0].number();
        }));
      }
      for (auto& r : runs) results.push_back(r.get());
      return results;
    }
    int go[2];
    EXPECT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (const std::string& sql : batches) {
      pid_t child = fork();
      if (child == 0) {
        close(go[1]);
        int code = 0;
        {
          Instance instance(root_ / "MSSQLSERVER");
          Session s(instance, "master");
          char c;
          if (read(go[0], &c, 1) != 0) _exit(250);  // released when the pipe closes
          CollectingSink sink = Run(s, sql);
          code = sink.errors.empty() ? 0 : sink.errors[0].number() % 250 + 1;
        }
        _exit(code);
      }
      children.push_back(child);
    }
    close(go[0]);
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      results.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    return results;
  }
  static int Code(int number) { return GetParam() ? number % 250 + 1 : number; }
};

TEST_P(DatabaseListTest, CreatingOneNameAtOnceGivesOneDatabase) {
  std::vector<int> results = AllAtOnce(std::vector<std::string>(4, "CREATE DATABASE Same"));
  std::sort(results.begin(), results.end());
  EXPECT_EQ(results, (std::vector<int>{0, Code(1801), Code(1801), Code(1801)}));
  int named = 0;
  for (const auto& d : instance_->ListDatabases()) named += CompareText(d.name, "Same") == 0;
  EXPECT_EQ(named, 1);
  Session same(*instance_, "Same");
  Ok(same, "CREATE TABLE t (n int)");
}

TEST_P(DatabaseListTest, ARestoreAndACreateAtOnceEachGetAFileOfTheirOwn) {
  Session shop(*instance_, "shop");
  Ok(shop, "CREATE TABLE item (id int PRIMARY KEY)");
  Ok(shop, "INSERT INTO item VALUES (1), (2)");
  const std::string backup = (root_ / "shop.bak").string();
  Ok(shop, "BACKUP DATABASE shop TO DISK = '" + backup + "'");
  for (int round = 0; round < 3; ++round) {
    const std::string x = "X" + std::to_string(round), y = "Y" + std::to_string(round);
    std::vector<int> results = AllAtOnce({"RESTORE DATABASE " + x + " FROM DISK = '" + backup + "'",
                                          "CREATE DATABASE " + y, "CREATE DATABASE " + y + "b"});
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0})) << "round " << round;
    Session restored(*instance_, x);
    EXPECT_EQ(Scalar(restored, "SELECT COUNT(*) FROM item"), "2");
    EXPECT_EQ(Scalar(restored, "SELECT DB_NAME()"), x);
    for (const std::string& name : {y, y + "b"}) {
      Session created(*instance_, name);
      EXPECT_EQ(Scalar(created, "SELECT COUNT(*) FROM sys.objects WHERE name = 'item'"), "0");
      EXPECT_EQ(Scalar(created, "SELECT DB_NAME()"), name);
    }
  }
}

// ---- Temporary tables: each session's own, never in the database file ----------------------

// The database file's schema version and the names of the objects its catalogue lists.
std::pair<int64_t, std::vector<std::string>> FileCatalogue(const fs::path& file) {
  SqliteFile f(file.string(), false);
  auto& version = f.Prepare("SELECT value FROM __meta WHERE key = 'schema_version'");
  int64_t v = version.Step() ? version.ColumnInt(0) : 0;
  version.Reset();
  std::vector<std::string> names;
  auto& objects = f.Prepare("SELECT name FROM __objects ORDER BY name");
  while (objects.Step()) names.emplace_back(objects.ColumnText(0));
  return {v, names};
}

TEST_F(SessionsTest, EachSessionHasATemporaryTableOfItsOwnThatEndsWithIt) {
  Ok(*Open(), "CREATE TABLE item (id int PRIMARY KEY)");
  const fs::path file = *instance_->DatabaseFile("shop");
  const auto before = FileCatalogue(file);

  auto a = Open();
  auto b = Open();
  // The same name in both sessions at once, of different shapes.
  Ok(*a, "CREATE TABLE #t (v int PRIMARY KEY); INSERT INTO #t VALUES (1), (2)");
  Ok(*b, "CREATE TABLE #t (v nvarchar(10)); INSERT INTO #t VALUES (N'b')");
  EXPECT_EQ(Scalar(*a, "SELECT SUM(v) FROM #t"), "3");
  EXPECT_EQ(Scalar(*b, "SELECT MAX(v) FROM #t"), "b");
  Ok(*b, "DROP TABLE #t");
  EXPECT_EQ(Numbers(Run(*b, "SELECT * FROM #t")), std::vector<int>{208});
  EXPECT_EQ(Scalar(*a, "SELECT COUNT(*) FROM #t"), "2");

  // A USE and back keeps the session's temporary tables.
  Ok(*a, "USE master");
  EXPECT_EQ(Scalar(*a, "SELECT COUNT(*) FROM #t"), "2");
  Ok(*a, "USE shop");

  // The database file never saw them: neither its catalogue nor its schema version moved.
  EXPECT_EQ(FileCatalogue(file), before);

  const std::string store = a->temporary_store_path();
  ASSERT_FALSE(store.empty());
  EXPECT_TRUE(fs::exists(store));
  a.reset();
  EXPECT_FALSE(fs::exists(store));
  auto c = Open();
  EXPECT_EQ(Numbers(Run(*c, "SELECT * FROM #t")), std::vector<int>{208});
  EXPECT_EQ(Scalar(*c, "SELECT CASE WHEN OBJECT_ID('tempdb..#t') IS NULL THEN 0 ELSE 1 END"), "0");
  EXPECT_EQ(FileCatalogue(file), before);
}

TEST_F(SessionsTest, TemporaryTablesFollowTheSessionFromDatabaseToDatabase) {
  auto a = Open();
  Ok(*a, "CREATE TABLE #t (v int)");
  // USE of the database the session is in keeps its open transaction.
  Ok(*a, "BEGIN TRANSACTION; INSERT INTO #t VALUES (1); USE shop; INSERT INTO #t VALUES (2)");
  EXPECT_EQ(Scalar(*a, "SELECT @@TRANCOUNT"), "1");
  Ok(*a, "ROLLBACK");
  EXPECT_EQ(Scalar(*a, "SELECT COUNT(*) FROM #t"), "0");
  // Written in one database, then in another, then read back in the first.
  Ok(*a, "INSERT INTO #t VALUES (3); USE master; INSERT INTO #t VALUES (4); USE shop");
  Ok(*a, "USE master; UPDATE #t SET v = v * 10; USE shop");
  EXPECT_EQ(Scalar(*a, "SELECT SUM(v) FROM #t"), "70");
}

TEST_F(SessionsTest, WritingTemporaryTablesWaitsForNoOtherSessionsWriteLock) {
  auto a = Open();
  auto b = Open();
  Ok(*a, "CREATE TABLE item (id int)");
  Ok(*b, "BEGIN TRANSACTION; INSERT INTO item VALUES (1)");  // b holds the database's write lock
  // Were a to wait for that lock, it would fail with 1222 after half a second.
  Ok(*a,
     "SET LOCK_TIMEOUT 500; CREATE TABLE #t (v int); INSERT INTO #t VALUES (1);"
     " UPDATE #t SET v = 2; DECLARE @t TABLE (v int); INSERT INTO @t SELECT v FROM #t;"
     " SELECT v INTO #u FROM @t; DELETE FROM #t; DROP TABLE #t, #u");
  Ok(*b, "ROLLBACK TRANSACTION");
  EXPECT_EQ(Scalar(*a, "SELECT COUNT(*) FROM item"), "0");
}

TEST_F(SessionsTest, ATemporaryTableTakesNoPartInAnotherSessionsTransaction) {
  auto a = Open();
  auto b = Open();
  Ok(*a, "CREATE TABLE #t (v int)");
  Ok(*b, "CREATE TABLE #t (v int)");
  // b's open transaction on its own #t does not touch a's.
  Ok(*b, "BEGIN TRANSACTION; INSERT INTO #t VALUES (1)");
  Ok(*a, "INSERT INTO #t VALUES (10)");
  Ok(*b, "ROLLBACK TRANSACTION");
  EXPECT_EQ(Scalar(*a, "SELECT SUM(v) FROM #t"), "10");
  EXPECT_EQ(Scalar(*b, "SELECT COUNT(*) FROM #t"), "0");
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndProcesses, DatabaseListTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "Processes" : "Threads";
                         });

}  // namespace
}  // namespace engine
