// BACKUP and RESTORE across sessions and files on disk, and SQL logins: what a golden file (one
// session, one database) cannot show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include "engine/server/password.h"
#include "engine/server/server.h"
#include "engine/types/operations.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// Number and text of every error a batch reported, one "number: text" per entry.
std::vector<std::string> Errors(const CollectingSink& sink) {
  std::vector<std::string> out;
  // Entries keep the order in which the batch raised its errors, so comparing the whole vector
  // also checks that the specific error comes before the closing 3013.
  for (const auto& e : sink.errors) out.push_back(std::to_string(e.number()) + ": " + e.message());
  return out;
}

// Fixture giving each test its own folder with one instance, the databases shop and other, and a
// backup of shop holding two rows. Tests change the live shop afterwards and use row counts to
// tell live data from restored data.
class ServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Process id plus test name keeps test processes running at the same time out of each other's
    // folders.
    root_ =
        fs::temp_directory_path() / ("server-test-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run skips TearDown, so a folder of the same name may remain and must not leak old
    // databases into this test.
    fs::remove_all(root_);
    fs::create_directories(root_);
    instance_ = std::make_unique<Instance>(Instance::Create(root_ / "MSSQLSERVER"));
    master_ = std::make_unique<Session>(*instance_, "master");
    Ok(*master_, "CREATE DATABASE shop");
    Ok(*master_, "CREATE DATABASE other");
    // This session and the one on other end with SetUp. A session left open on shop would make a
    // later restore over it fail with 3101.
    Session shop(*instance_, "shop");
    Ok(shop, "CREATE TABLE item (id int PRIMARY KEY, name nvarchar(20))");
    Ok(shop, "INSERT INTO item VALUES (1, N'قلم'), (2, 'book')");
    Session other(*instance_, "other");
    Ok(other, "CREATE TABLE note (txt nvarchar(20))");
    Ok(other, "INSERT INTO note VALUES ('kept')");
    backup_ = (root_ / "shop.bak").string();
    // Taken after the inserts, so the backup holds exactly rows 1 and 2; whatever a test adds
    // later is absent from it.
    Ok(*master_, "BACKUP DATABASE shop TO DISK = '" + backup_ + "'");
  }

  void TearDown() override {
    // The session was built on *instance_, so it has to go before the instance, and the folder
    // goes last, once both are closed.
    master_.reset();
    instance_.reset();
    fs::remove_all(root_);
  }

  // Runs one batch and passes no judgement on it, which suits tests that expect errors; Ok and
  // Rows build on it and demand that there are none.
  static CollectingSink Run(Session& s, const std::string& sql) {
    CollectingSink sink;
    s.Execute(sql, sink);
    return sink;
  }

  // A failed ASSERT leaves only this helper, not the calling test, which carries on with its next
  // statement. The macro also requires the void return type.
  static void Ok(Session& s, const std::string& sql) {
    CollectingSink sink = Run(s, sql);
    ASSERT_TRUE(sink.errors.empty()) << sql << "\n" << testing::PrintToString(Errors(sink));
  }

  // The rows of the last result set, each row's values joined by '|'.
  static std::vector<std::string> Rows(Session& s, const std::string& sql) {
    CollectingSink sink = Run(s, sql);
    // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a value;
    // after an error the rows collected so far are still returned.
    EXPECT_TRUE(sink.errors.empty()) << sql << "\n" << testing::PrintToString(Errors(sink));
    std::vector<std::string> out;
    // A batch without a result set gives an empty vector; back() on an empty list would be
    // undefined.
    if (sink.result_sets.empty()) return out;
    for (const auto& row : sink.result_sets.back().rows) {
      std::string line;
      // The separator goes before every value but the first: the values 1 and book become
      // "1|book". SQL NULL shows as the text NULL.
      for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + FormatForDisplay(row[i]);
      out.push_back(line);
    }
    return out;
  }

  // The session lives only for this query, so no hold on the database remains to block a restore
  // that follows.
  std::vector<std::string> RowsOf(const std::string& database, const std::string& sql) {
    Session s(*instance_, database);
    return Rows(s, sql);
  }

  // `with` is glued straight onto the closing quote, so it must begin with a space, as in " WITH
  // REPLACE".
  std::string Restore(const std::string& database, const std::string& with = "") {
    return "RESTORE DATABASE " + database + " FROM DISK = '" + backup_ + "'" + with;
  }

  // Binary mode keeps every byte as stored. A file that cannot be opened yields an empty string,
  // not an error.
  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // `backup` with the value of its header line `key` replaced by `value` and the checksum made
  // anew, so that only the header is wrong.
  static std::string WithHeaderValue(const std::string& backup, const std::string& key,
                                     const std::string& value) {
    // The backup ends in a 32-byte SHA-256 digest of everything before it; it is cut off here and
    // a new one is appended below.
    constexpr size_t kDigest = 32;
    std::string body = backup.substr(0, backup.size() - kDigest);
    // The leading newline ties the match to the start of a line, so a key that is merely the tail
    // of a longer one is not hit. A key on the very first line would not be found.
    size_t at = body.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    // EXPECT_NE records the failure but does not return, and replacing at npos would throw.
    if (at == std::string::npos) return backup;
    // Steps over the newline, the key and the equals sign: for image_size that is 10 + 2 = 12
    // characters, landing on the first character of the value.
    at += key.size() + 2;
    // Replaces up to the end of the line only, so the new value may be shorter or longer than the
    // old one.
    body.replace(at, body.find('\n', at) - at, value);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(body.data(), body.size(), digest, &n, EVP_sha256(), nullptr);
    return body + std::string(reinterpret_cast<char*>(digest), n);
  }

  // Truncation matters when a short damaged version replaces a longer backup: no old tail may
  // remain. The stream closes on return, so the bytes are written before the server opens the
  // file.
  static void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  fs::path root_;
  // Declared before master_, so that even without TearDown the session is destroyed first, members
  // being destroyed in reverse order.
  std::unique_ptr<Instance> instance_;
  std::unique_ptr<Session> master_;
  std::string backup_;
};

// The updater places a backup on a server elsewhere by the folder the server names: data, log
// and backups all default to the instance's own folder.
TEST_F(ServerTest, TheDefaultPathsAreTheInstanceFolderAndABackupGoesThere) {
  // The comparison is textual, so the path is made absolute and normalised first. The trailing
  // slash is part of the expected value, since the batch below appends a file name directly to it.
  const std::string dir = fs::absolute(root_ / "MSSQLSERVER").lexically_normal().string() + "/";
  EXPECT_EQ(Rows(*master_,
                 "SELECT SERVERPROPERTY('InstanceDefaultDataPath'), "
                 "SERVERPROPERTY('InstanceDefaultLogPath'), "
                 "SERVERPROPERTY('InstanceDefaultBackupPath')"),
            (std::vector<std::string>{dir + "|" + dir + "|" + dir}));
  Ok(*master_,
     "DECLARE @p nvarchar(4000) = CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS "
     "nvarchar(4000)) + N'shop_here.bak'\n"
     "BACKUP DATABASE shop TO DISK = @p");
  EXPECT_TRUE(fs::exists(dir + "shop_here.bak"));
}

TEST_F(ServerTest, RestoreWithReplaceBringsBackTheRowsOfTheBackup) {
  {
    Session shop(*instance_, "shop");
    // An added row, a deleted row and, next, a new table: the restore has to undo all three kinds
    // of change.
    Ok(shop, "INSERT INTO item VALUES (3, 'cup'); DELETE FROM item WHERE id = 1");
    Ok(shop, "CREATE TABLE later (x int)");
  }
  CollectingSink sink = Run(*master_, Restore("shop", " WITH REPLACE"));
  ASSERT_TRUE(sink.errors.empty()) << testing::PrintToString(Errors(sink));
  ASSERT_EQ(sink.messages.size(), 2u);
  // rfind with position 0 can match only at the start, so this is a prefix test. The page count
  // that follows is left unchecked.
  EXPECT_EQ(sink.messages[0].rfind("Processed ", 0), 0u) << sink.messages[0];
  EXPECT_NE(sink.messages[0].find(" pages for database 'shop', file 'shop' on file 1."),
            std::string::npos)
      << sink.messages[0];
  EXPECT_EQ(sink.messages[1].rfind("RESTORE DATABASE successfully processed ", 0), 0u)
      << sink.messages[1];

  EXPECT_EQ(RowsOf("shop", "SELECT id, name FROM item ORDER BY id"),
            (std::vector<std::string>{"1|قلم", "2|book"}));
  // NULL from OBJECT_ID shows that the table created after the backup is gone: the restore
  // replaces the whole database and does not merge into it.
  EXPECT_EQ(RowsOf("shop", "SELECT OBJECT_ID('later'), DB_NAME()"),
            (std::vector<std::string>{"NULL|shop"}));
  // The restored database is an ordinary one: it takes writes and survives a restart.
  {
    Session shop(*instance_, "shop");
    Ok(shop, "INSERT INTO item VALUES (4, 'pen')");
  }
  master_.reset();
  // The constructor opens the existing folder, while Create in SetUp made a new one.
  instance_ = std::make_unique<Instance>(root_ / "MSSQLSERVER");
  master_ = std::make_unique<Session>(*instance_, "master");
  // Two rows from the backup plus row 4 make 3; row 3, added before the restore, must not
  // reappear.
  EXPECT_EQ(RowsOf("shop", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"3"}));
}

TEST_F(ServerTest, RestoreUnderANewNameCreatesTheDatabase) {
  // No REPLACE here, as no database of this name exists yet.
  Ok(*master_, Restore("shop_copy"));
  EXPECT_EQ(Rows(*master_, "SELECT name FROM sys.databases WHERE name LIKE 'shop%' ORDER BY name"),
            (std::vector<std::string>{"shop", "shop_copy"}));
  // DB_NAME gives the new name, not the shop recorded in the backup.
  EXPECT_EQ(RowsOf("shop_copy", "SELECT DB_NAME(), COUNT(*) FROM item"),
            (std::vector<std::string>{"shop_copy|2"}));
  // The two are separate databases.
  {
    Session copy(*instance_, "shop_copy");
    Ok(copy, "DELETE FROM item");
  }
  EXPECT_EQ(RowsOf("shop", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"2"}));
}

TEST_F(ServerTest, RestoreOfAMissingFileFailsWith3201Then3013) {
  std::string missing = (root_ / "nosuch.bak").string();
  // REPLACE names an existing database on purpose: the row count at the end shows that shop is not
  // given up before the backup file has been opened.
  CollectingSink sink =
      Run(*master_, "RESTORE DATABASE shop FROM DISK = '" + missing + "' WITH REPLACE");
  EXPECT_EQ(Errors(sink),
            (std::vector<std::string>{
                "3201: Cannot open backup device '" + missing +
                    "'. Operating system error 2(The system cannot find the file specified.).",
                "3013: RESTORE DATABASE is terminating abnormally."}));
  EXPECT_EQ(sink.errors.front().severity(), 16);
  EXPECT_EQ(RowsOf("shop", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"2"}));
}

TEST_F(ServerTest, ADamagedBackupFailsWith3241Then3013AndLeavesTheDatabaseWhole) {
  {
    Session shop(*instance_, "shop");
    // Row 3 is the marker: the live database has three rows and the backup two, so a count of 3
    // below proves that no restore took effect.
    Ok(shop, "INSERT INTO item VALUES (3, 'after backup')");
  }
  const std::string good = ReadAll(backup_);
  ASSERT_GT(good.size(), 100u);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string middle = good, last = good, first = good;
  // XOR with a single bit always changes the byte and keeps the length, so only the content can
  // give the damage away.
  middle[middle.size() / 2] = static_cast<char>(middle[middle.size() / 2] ^ 0x01);
  // The last byte belongs to the stored digest itself, so here the content is whole and the
  // checksum is what is wrong.
  last.back() = static_cast<char>(last.back() ^ 0x80);
  first[0] = static_cast<char>(first[0] ^ 0x01);
  // The first six cases damage the file as a whole. The last five carry a matching checksum, so
  // they can only be refused by checking the header value: 99999999999999999999 exceeds the 64-bit
  // unsigned maximum 18446744073709551615, and 12x would pass as 12 if parsing stopped at the
  // first non-digit.
  const std::vector<Damage> cases = {
      {"a byte flipped in the middle", middle},
      {"the last byte flipped", last},
      {"the first byte flipped", first},
      {"cut to half", good.substr(0, good.size() / 2)},
      {"empty", ""},
      {"not a backup", "CREATE TABLE x (a int)\n"},
      {"a date that is not a number", WithHeaderValue(good, "backup_date", "yesterday")},
      {"a date beyond 64 bits", WithHeaderValue(good, "backup_date", "99999999999999999999")},
      {"an image size beyond 64 bits", WithHeaderValue(good, "image_size", "99999999999999999999")},
      {"a negative image size", WithHeaderValue(good, "image_size", "-1")},
      {"an image size with a trailing letter", WithHeaderValue(good, "image_size", "12x")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Overwrites the path that Restore() names, so each case is read from the same device.
    WriteAll(backup_, c.bytes);
    CollectingSink sink = Run(*master_, Restore("shop", " WITH REPLACE"));
    EXPECT_EQ(Errors(sink), (std::vector<std::string>{
                                "3241: The media family on device '" + backup_ +
                                    "' is incorrectly formed. SQL Server cannot process this "
                                    "media family.",
                                "3013: RESTORE DATABASE is terminating abnormally."}));
    CollectingSink verify = Run(*master_, "RESTORE VERIFYONLY FROM DISK = '" + backup_ + "'");
    ASSERT_EQ(verify.errors.size(), 2u);
    EXPECT_EQ(verify.errors[0].number(), 3241);
    // VERIFYONLY shares error 3241 but closes with its own wording, VERIFY instead of RESTORE.
    EXPECT_EQ(verify.errors[1].message(), "VERIFY DATABASE is terminating abnormally.");
    // Neither the old database nor a new name is touched.
    EXPECT_EQ(RowsOf("shop", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"3"}));
    // Without an existing database in play, a failed restore must not leave a half-made one under
    // the new name.
    EXPECT_FALSE(Run(*master_, Restore("fresh")).errors.empty());
    EXPECT_EQ(Rows(*master_, "SELECT COUNT(*) FROM sys.databases WHERE name = 'fresh'"),
              (std::vector<std::string>{"0"}));
  }
  // Leaves nothing behind in the instance directory but the databases.
  for (const auto& e : fs::directory_iterator(root_ / "MSSQLSERVER")) {
    // A restore works through a file named restore-PID.tmp in this folder; failed ones have to
    // clear it away too.
    EXPECT_EQ(e.path().filename().string().find("restore"), std::string::npos) << e.path();
  }
  WriteAll(backup_, good);
  // With the good bytes back the same session can restore, and the count falls from 3 to 2, so the
  // earlier failures left no hold behind.
  Ok(*master_, Restore("shop", " WITH REPLACE"));
  EXPECT_EQ(RowsOf("shop", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"2"}));
}

TEST_F(ServerTest, ABackupOfAnotherDatabaseNeedsReplace) {
  // The backup was made from shop while other already exists, so the names differ and the restore
  // is refused.
  CollectingSink sink = Run(*master_, Restore("other"));
  EXPECT_EQ(Errors(sink),
            (std::vector<std::string>{"3154: The backup set holds a backup of a database other "
                                      "than the existing 'other' database.",
                                      "3013: RESTORE DATABASE is terminating abnormally."}));
  EXPECT_EQ(RowsOf("other", "SELECT txt FROM note"), (std::vector<std::string>{"kept"}));

  // Over its own database, REPLACE is not needed.
  Ok(*master_, Restore("shop"));
  Ok(*master_, Restore("other", " WITH REPLACE"));
  EXPECT_EQ(RowsOf("other", "SELECT DB_NAME(), COUNT(*) FROM item"),
            (std::vector<std::string>{"other|2"}));
  // The table note belonged to the old contents of other; REPLACE discards them entirely.
  EXPECT_EQ(RowsOf("other", "SELECT OBJECT_ID('note')"), (std::vector<std::string>{"NULL"}));
}

TEST_F(ServerTest, ADatabaseInUseByAnotherSessionIsNotRestored) {
  // Held by pointer so the session can be closed in mid-test with reset().
  auto user = std::make_unique<Session>(*instance_, "shop");
  // REPLACE overrides the name check of 3154, not the hold of another session.
  CollectingSink sink = Run(*master_, Restore("shop", " WITH REPLACE"));
  EXPECT_EQ(Errors(sink), (std::vector<std::string>{
                              "3101: Exclusive access could not be obtained because the database "
                              "is in use.",
                              "3013: RESTORE DATABASE is terminating abnormally."}));
  // The other session goes on with its database.
  Ok(*user, "INSERT INTO item VALUES (5, 'still here')");
  EXPECT_EQ(Rows(*user, "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"3"}));
  user.reset();
  Ok(*master_, Restore("shop", " WITH REPLACE"));
  EXPECT_EQ(RowsOf("shop", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"2"}));
}

// The hold on a database is seen by other processes too.
TEST_F(ServerTest, ADatabaseInUseByAnotherProcessIsNotRestored) {
  // Two pipes set the order: through ready the child reports that its session is open, and through
  // release the parent lets it finish. Without them the restore could run before the hold exists
  // or after it is gone.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char c = 0;
    {
      // The child opens an instance of its own instead of using the inherited instance_, so the
      // hold really belongs to a second process.
      Instance instance(root_ / "MSSQLSERVER");
      Session user(instance, "shop");
      // Written only after the session is constructed, so the parent's read returns once the hold
      // is in place. Exit codes 2 and 3 tell which pipe step failed.
      if (write(ready[1], "r", 1) != 1) _exit(2);
      if (read(release[0], &c, 1) != 1) _exit(3);
    }
    // _exit skips destructors, which is why the session sits in an inner block and is closed
    // before this point. It also keeps the child from returning into the test runner and cleaning
    // up the parent's folder.
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  CollectingSink sink = Run(*master_, Restore("shop", " WITH REPLACE"));
  // The child is released before the restore's result is checked; a failed ASSERT first would
  // leave it waiting.
  ASSERT_EQ(write(release[1], "g", 1), 1);
  int status = 0;
  // Waits until the child is gone, as the last restore of the test needs the hold released.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  ASSERT_EQ(sink.errors.size(), 2u) << testing::PrintToString(Errors(sink));
  EXPECT_EQ(sink.errors[0].number(), 3101);
  EXPECT_EQ(sink.errors[1].number(), 3013);
  Ok(*master_, Restore("shop", " WITH REPLACE"));
}

TEST_F(ServerTest, ADatabaseIsNotRestoredFromItsOwnSession) {
  Session shop(*instance_, "shop");
  // The session's own use of shop gives 3102, distinct from the 3101 for somebody else's.
  CollectingSink sink = Run(shop, Restore("shop", " WITH REPLACE"));
  ASSERT_EQ(sink.errors.size(), 2u) << testing::PrintToString(Errors(sink));
  EXPECT_EQ(sink.errors[0].number(), 3102);
  EXPECT_EQ(sink.errors[1].number(), 3013);
}

// A restore killed late leaves restore-PID.tmp behind (up to the backup's size); the next restore
// in the instance removes those of processes that are gone and keeps those of running ones.
TEST_F(ServerTest, ARestoreRemovesTheTemporaryFilesOfRestoresThatDied) {
  const pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  // Reaping is needed: until then the exited child remains as a zombie whose process id still
  // counts as existing.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const fs::path dir = root_ / "MSSQLSERVER";
  const std::string dead = "restore-" + std::to_string(gone) + ".tmp";
  // The parent process outlives the test, so its id stands for a restore still running.
  const std::string alive = "restore-" + std::to_string(getppid()) + ".tmp";
  // The -wal and -shm companions of a dead restore's file must go with it.
  const std::vector<std::string> removed = {dead, dead + "-wal", dead + "-shm"};
  // Besides the live process's file, these are near misses: letters in the number, no number at
  // all, and another prefix with the dead id. The cleanup must match the full name pattern.
  const std::vector<std::string> kept = {alive, "restore-x1.tmp", "restore-.tmp",
                                         "keep-" + std::to_string(gone) + ".tmp"};
  for (const auto& name : removed) WriteAll(dir / name, std::string(4096, 'x'));
  for (const auto& name : kept) WriteAll(dir / name, "x");

  // Any successful restore triggers the cleanup; the database name has nothing to do with the
  // leftover files.
  Ok(*master_, Restore("fresh"));
  for (const auto& name : removed) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  // The restore just run used this process's own id, and its file has to be gone as well.
  EXPECT_FALSE(fs::exists(dir / ("restore-" + std::to_string(getpid()) + ".tmp")));
  EXPECT_EQ(RowsOf("fresh", "SELECT COUNT(*) FROM item"), (std::vector<std::string>{"2"}));
}

TEST_F(ServerTest, HeaderOnlyAndVerifyOnlyReadTheBackup) {
  CollectingSink header = Run(*master_, "RESTORE HEADERONLY FROM DISK = '" + backup_ + "'");
  ASSERT_TRUE(header.errors.empty()) << testing::PrintToString(Errors(header));
  ASSERT_EQ(header.result_sets.size(), 1u);
  const auto& rs = header.result_sets[0];
  ASSERT_EQ(rs.rows.size(), 1u);
  // Looks a value up by column name, so the test does not depend on column order. An unknown name
  // is reported as a failure and yields an empty string.
  auto column = [&](const std::string& name) {
    for (size_t i = 0; i < rs.columns.size(); ++i) {
      if (rs.columns[i].name == name) return FormatForDisplay(rs.rows[0][i]);
    }
    ADD_FAILURE() << "no column " << name;
    return std::string();
  };
  EXPECT_EQ(column("DatabaseName"), "shop");
  EXPECT_EQ(column("BackupType"), "1");
  EXPECT_EQ(column("ServerName"), ComputerName());

  CollectingSink verify = Run(*master_, "RESTORE VERIFYONLY FROM DISK = '" + backup_ + "'");
  EXPECT_TRUE(verify.errors.empty()) << testing::PrintToString(Errors(verify));
  EXPECT_EQ(verify.messages, (std::vector<std::string>{"The backup set on file 1 is valid."}));
}

// The server's own statements do not run inside a user transaction, and change nothing when
// refused: no database created or dropped, no backup written, no database restored.
TEST_F(ServerTest, DatabaseAndBackupStatementsAreRefusedInsideATransaction) {
  // Nothing exists at this path yet, so its absence at the end proves that the refused BACKUP
  // wrote no file.
  const std::string fresh = (root_ / "fresh.bak").string();
  const std::string in_transaction =
      "3021: Cannot perform a backup or restore operation within a transaction.";
  struct Case {
    std::string sql;
    std::vector<std::string> errors;
  };
  for (const Case& c : std::vector<Case>{
           {"CREATE DATABASE extra",
            {"226: CREATE DATABASE statement not allowed within multi-statement transaction."}},
           {"DROP DATABASE other",
            {"226: DROP DATABASE statement not allowed within multi-statement transaction."}},
           {"BACKUP DATABASE shop TO DISK = '" + fresh + "'",
            {in_transaction, "3013: BACKUP DATABASE is terminating abnormally."}},
           {Restore("other", " WITH REPLACE"),
            {in_transaction, "3013: RESTORE DATABASE is terminating abnormally."}},
       }) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Errors(Run(*master_, "BEGIN TRANSACTION " + c.sql)), c.errors);
    // Works whether or not the refusal left the transaction open, so the next case starts outside
    // one.
    Ok(*master_, "IF @@TRANCOUNT > 0 ROLLBACK");
  }
  // A count of 1 means other is still there and extra was not made. The opposite outcome would
  // also count 1; reading the note table at the end rules that out.
  EXPECT_EQ(Rows(*master_, "SELECT COUNT(*) FROM sys.databases WHERE name IN ('extra', 'other')"),
            (std::vector<std::string>{"1"}));
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(RowsOf("other", "SELECT txt FROM note"), (std::vector<std::string>{"kept"}));
}

TEST_F(ServerTest, DropDatabaseIfExistsAndDropLogin) {
  Ok(*master_, "DROP DATABASE IF EXISTS missing");
  Ok(*master_, "DROP DATABASE IF EXISTS other");
  EXPECT_EQ(Rows(*master_, "SELECT COUNT(*) FROM sys.databases WHERE name = 'other'"),
            (std::vector<std::string>{"0"}));
  Ok(*master_, "CREATE LOGIN clerk WITH PASSWORD = 'Qx7-long-enough'");
  // The different case still finds clerk, so the second DROP fails; its message repeats the name
  // as that statement spells it.
  Ok(*master_, "DROP LOGIN CLERK");
  EXPECT_EQ(Errors(Run(*master_, "DROP LOGIN clerk")),
            (std::vector<std::string>{"15151: Cannot drop the login 'clerk', because it does not "
                                      "exist or you do not have permission."}));
}

TEST_F(ServerTest, SqlLoginsCheckTheirPasswordAndKeepItOnlyHashed) {
  const std::string password = "Zr9!qwe-Parol";
  Ok(*master_, "CREATE LOGIN app_user WITH PASSWORD = '" + password + "'");
  {
    Session s(*instance_, "shop", "", Credentials{"app_user", password});
    EXPECT_EQ(Rows(s, "SELECT SUSER_SNAME(), COUNT(*) FROM item"),
              (std::vector<std::string>{"app_user|2"}));
  }
  // Login names are compared without letter case, passwords with it.
  {
    // SUSER_SNAME returns the name as it was created, not as the client typed it.
    Session s(*instance_, "master", "", Credentials{"APP_USER", password});
    EXPECT_EQ(Rows(s, "SELECT SUSER_SNAME()"), (std::vector<std::string>{"app_user"}));
  }
  struct Attempt {
    std::string user, password;
  };
  // Each refusal costs one password hash, an unknown login included: the time of the answer does
  // not tell which logins exist.
  for (const Attempt& a : std::vector<Attempt>{{"app_user", "zr9!qwe-parol"},
                                               {"app_user", ""},
                                               {"app_user", password + " "},
                                               {"nobody", password},
                                               {"NOBODY", ""}}) {
    SCOPED_TRACE(a.user + " / " + a.password);
    // The counter is read before the attempt and compared by difference, since earlier logins have
    // already raised it.
    uint64_t hashes = PasswordHashCount();
    try {
      // The constructor checks the credentials and throws SqlError on refusal, so reaching the
      // next line means a wrong login got in.
      Session s(*instance_, "shop", "", Credentials{a.user, a.password});
      ADD_FAILURE() << "connected";
    } catch (const SqlError& e) {
      EXPECT_EQ(e.number(), 18456);
      EXPECT_EQ(e.severity(), 14);
      // Wrong password and unknown login give the same number, severity and wording; only the
      // name, echoed as typed, differs.
      EXPECT_EQ(e.message(), "Login failed for user '" + a.user + "'.");
    }
    EXPECT_EQ(PasswordHashCount() - hashes, 1u);
  }
  // The duplicate check ignores letter case as well, otherwise two logins could match one typed
  // name.
  CollectingSink again = Run(*master_, "CREATE LOGIN APP_user WITH PASSWORD = 'x'");
  EXPECT_EQ(Errors(again),
            (std::vector<std::string>{"15025: The server principal 'APP_user' already exists."}));

  // Logins outlive the instance, and no file of it holds the password in the clear.
  master_.reset();
  instance_ = std::make_unique<Instance>(root_ / "MSSQLSERVER");
  master_ = std::make_unique<Session>(*instance_, "master");
  EXPECT_NO_THROW(Session(*instance_, "master", "", Credentials{"app_user", password}));
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root_ / "MSSQLSERVER")) {
    if (!e.is_regular_file()) continue;
    ++files;
    std::string bytes = ReadAll(e.path());
    EXPECT_EQ(bytes.find(password), std::string::npos) << e.path();
    // Also looks for the beginning of the password alone, which the search for the whole would
    // miss if only a part were stored.
    EXPECT_EQ(bytes.find("Zr9!qwe"), std::string::npos) << e.path();
  }
  // Guards against a scan that found no files and so would have passed without checking anything.
  EXPECT_GT(files, 0);
}

// The data root, the instance's directory, master (the login hashes), databases with their WAL
// files, backups and restored databases are readable by their owner only, even when the process
// runs with a umask that takes nothing away.
TEST_F(ServerTest, FilesAndDirectoriesAreTheOwnersOnlyWhateverTheUmask) {
  // With umask 0 the modes the server asks for reach the disk unchanged, so its own choice is
  // tested. The umask is process-wide, hence the old value is put back at the end.
  mode_t old_mask = ::umask(0);
  // Neither open nor data exists yet, so Instance::Create has to make the parent folders too. The
  // scan starts below open and so covers data and everything in it.
  fs::path data = root_ / "open" / "data";
  {
    Instance instance = Instance::Create(data / "MSSQLSERVER");
    Session s(instance, "master");
    Ok(s, "CREATE LOGIN clerk WITH PASSWORD = 'Secret-1'");
    Ok(s, "CREATE DATABASE books");
    // Both sessions stay open during the scan, so files that exist only while a database is in use
    // are checked as well.
    Session books(instance, "books");
    Ok(books, "CREATE TABLE t (a int)");
    Ok(books, "INSERT INTO t VALUES (1)");
    Ok(s, "BACKUP DATABASE books TO DISK = '" + (data / "books.bak").string() + "'");
    Ok(s, "RESTORE DATABASE copy FROM DISK = '" + (data / "books.bak").string() + "'");
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "open")) {
      // Masked to the nine rwx bits, the mode must be 0700 for directories and 0600 for files.
      fs::perms p = e.status().permissions() & fs::perms::all;
      if (e.is_directory()) {
        EXPECT_EQ(p, fs::perms::owner_all) << e.path();
      } else {
        ++files;
        EXPECT_EQ(p, fs::perms::owner_read | fs::perms::owner_write) << e.path();
      }
    }
    EXPECT_GE(files, 4);  // master, books, copy and the backup at least
  }
  ::umask(old_mask);
}

}  // namespace
}  // namespace engine
