#include "engine/storage/sqlite_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/storage/private_files.h"
#include "engine/types/operations.h"

namespace engine {

namespace {

int CollateTsql(void*, int la, const void* a, int lb, const void* b) {
  return CompareText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(la)),
                     std::string_view(static_cast<const char*>(b), static_cast<size_t>(lb)));
}

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StorageError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Throws the error of a failed step or exec: lock waits that ran out, and write conflicts, as
// their own types.
[[noreturn]] void FailStep(int rc, const std::string& what) {
  if (rc == SQLITE_BUSY_SNAPSHOT) throw SnapshotConflict();
  if ((rc & 0xff) == SQLITE_BUSY) throw LockTimeout();
  throw StorageError(what);
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    Fail(db, "prepare '" + sql + "'");
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(stmt_);
}

void SqliteStatement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::BindNull(int i) {
  sqlite3_bind_null(stmt_, i);
}
void SqliteStatement::BindInt(int i, int64_t v) {
  sqlite3_bind_int64(stmt_, i, v);
}
void SqliteStatement::BindDouble(int i, double v) {
  sqlite3_bind_double(stmt_, i, v);
}
void SqliteStatement::BindText(int i, std::string_view v) {
  sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
void SqliteStatement::BindBlob(int i, std::string_view v) {
  sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT);
}

bool SqliteStatement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string msg = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  FailStep(rc, "step: " + msg);
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

std::string_view SqliteStatement::ColumnText(int i) {
  const unsigned char* p = sqlite3_column_text(stmt_, i);
  int n = sqlite3_column_bytes(stmt_, i);
  return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n))
           : std::string_view();
}

std::string_view SqliteStatement::ColumnBlob(int i) {
  const void* p = sqlite3_column_blob(stmt_, i);
  int n = sqlite3_column_bytes(stmt_, i);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n))
           : std::string_view();
}

namespace {

// Process-wide settings, made before the library's first use: no memory statistics, which would
// take a global lock on every allocation. Ignored (SQLITE_MISUSE) when something else in the
// process started the library first.
void ConfigureLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

SqliteFile::SqliteFile(const std::string& path, bool create, Journal journal) : path_(path) {
  ConfigureLibraryOnce();
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  // A new database file is made 0600 first; SQLite's -wal and -shm files copy its mode.
  if (create && !path.empty() && path.front() != ':') {
    if (int err = CreatePrivateFile(path)) {
      throw StorageError("open '" + path + "': " + std::strerror(err));
    }
  }
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StorageError("open '" + path + "': " + msg);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_handler(db_, &SqliteFile::OnBusy, this);
  sqlite3_create_collation_v2(db_, "TSQL", SQLITE_UTF8, nullptr, CollateTsql, nullptr);
  try {
    // Write-ahead logging with full syncs: a commit is durable once it returns, and a crash at any
    // moment leaves the file readable at its last commit.
    Exec(journal == Journal::kWriteAhead ? "PRAGMA journal_mode=WAL"
                                         : "PRAGMA journal_mode=DELETE");
    Exec("PRAGMA synchronous=FULL");
    Exec("PRAGMA foreign_keys=OFF");
    // Reads go through a memory map and a larger page cache rather than a system call per page.
    Exec("PRAGMA mmap_size=268435456");
    Exec("PRAGMA cache_size=-16384");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

std::optional<bool> SqliteFile::HasTableReadOnly(const std::string& path,
                                                 const std::string& table) {
  ConfigureLibraryOnce();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::optional<bool> found;
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1",
                            -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) found = rc == SQLITE_ROW;
    }
    sqlite3_finalize(st);
  }
  int primary = rc & 0xff;
  if (!found && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)) found = false;
  sqlite3_close(db);
  return found;
}

SqliteFile::~SqliteFile() {
  // Every statement must be finalized before the connection can close.
  cache_.clear();
  pool_.clear();
  if (db_) sqlite3_close(db_);
}

void SqliteFile::Exec(const std::string& sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    FailStep(sqlite3_extended_errcode(db_), sql + ": " + msg);
  }
}

SqliteStatement& SqliteFile::Prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    it = cache_.emplace(sql, std::make_unique<SqliteStatement>(db_, sql)).first;
  } else {
    it->second->Reset();
  }
  return *it->second;
}

std::unique_ptr<SqliteStatement> SqliteFile::Borrow(const std::string& sql) {
  auto it = pool_.find(sql);
  if (it == pool_.end()) return std::make_unique<SqliteStatement>(db_, sql);
  std::unique_ptr<SqliteStatement> stmt = std::move(it->second);
  pool_.erase(it);
  stmt->Reset();
  return stmt;
}

void SqliteFile::Return(const std::string& sql, std::unique_ptr<SqliteStatement> stmt) {
  stmt->Reset();
  if (pool_.size() < 256) pool_.emplace(sql, std::move(stmt));
}

int SqliteFile::OnBusy(void* self, int attempt) {
  return static_cast<SqliteFile*>(self)->WaitForLock(attempt) ? 1 : 0;
}

bool SqliteFile::WaitForLock(int attempt) {
  if (attempt == 0) wait_started_ms_ = NowMs();
  int64_t waited = NowMs() - wait_started_ms_;
  if (lock_timeout_ms_ >= 0 && waited >= lock_timeout_ms_) return false;
  // Short naps first (another session's single-row statement holds the lock for well under a
  // millisecond), longer ones for a long wait.
  int64_t nap = attempt < 10 ? 1 : attempt < 50 ? 2 : 10;
  if (lock_timeout_ms_ >= 0) nap = std::min<int64_t>(nap, lock_timeout_ms_ - waited);
  std::this_thread::sleep_for(std::chrono::milliseconds(nap));
  return true;
}

void SqliteFile::Begin() {
  Prepare("BEGIN").Run();
  in_transaction_ = true;
}

void SqliteFile::BeginWrite() {
  if (!in_transaction_) {
    Prepare("BEGIN IMMEDIATE").Run();  // the busy handler waits for the lock
    in_transaction_ = true;
    return;
  }
  if (sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE) return;
  // A statement that writes nothing still takes the write lock when it starts. Once the open
  // transaction has read, the library does not wait for the lock itself: wait here.
  SqliteStatement& take = Prepare("DELETE FROM __meta WHERE 0");
  for (int attempt = 0;; ++attempt) {
    try {
      take.Run();
      return;
    } catch (const LockTimeout&) {
      if (!WaitForLock(attempt)) throw;
      take.Reset();
    }
  }
}

void SqliteFile::Commit() {
  Prepare("COMMIT").Run();
  in_transaction_ = false;
}

void SqliteFile::Rollback() {
  // Statements still stepping would keep the rollback from completing cleanly.
  for (auto& [sql, stmt] : cache_) stmt->Reset();
  for (auto& [sql, stmt] : pool_) stmt->Reset();
  ++rollbacks_;
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  in_transaction_ = false;
}

void SqliteFile::Savepoint(const std::string& name) {
  Prepare("SAVEPOINT " + name).Run();
}
void SqliteFile::Release(const std::string& name) {
  Prepare("RELEASE " + name).Run();
}
void SqliteFile::RollbackTo(const std::string& name) {
  for (auto& [sql, stmt] : cache_) stmt->Reset();
  for (auto& [sql, stmt] : pool_) stmt->Reset();
  ++rollbacks_;
  Exec("ROLLBACK TO " + name);
  Exec("RELEASE " + name);
}

}  // namespace engine
