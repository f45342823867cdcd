#include "engine/storage/sqlite_file.h"

#include <cstring>
#include <mutex>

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
  throw StorageError("step: " + msg);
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

SqliteFile::SqliteFile(const std::string& path, bool create) : path_(path) {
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
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_create_collation_v2(db_, "TSQL", SQLITE_UTF8, nullptr, CollateTsql, nullptr);
  try {
    // Write-ahead logging with full syncs: a commit is durable once it returns, and a crash at any
    // moment leaves the file readable at its last commit.
    Exec("PRAGMA journal_mode=WAL");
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

SqliteFile::~SqliteFile() {
  // Every statement must be finalized before the connection can close.
  cache_.clear();
  pool_.clear();
  if (db_) sqlite3_close(db_);
}

void SqliteFile::Exec(const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "error";
    sqlite3_free(err);
    throw StorageError(sql + ": " + msg);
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

void SqliteFile::ClearStatementCache() {
  cache_.clear();
  pool_.clear();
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

void SqliteFile::Begin() {
  Exec("BEGIN IMMEDIATE");
  in_transaction_ = true;
}

void SqliteFile::Commit() {
  Exec("COMMIT");
  in_transaction_ = false;
}

void SqliteFile::Rollback() {
  // Statements still stepping would keep the rollback from completing cleanly.
  for (auto& [sql, stmt] : cache_) stmt->Reset();
  for (auto& [sql, stmt] : pool_) stmt->Reset();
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
  Exec("ROLLBACK TO " + name);
  Exec("RELEASE " + name);
}

}  // namespace engine
