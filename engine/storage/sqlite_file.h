// SqliteFile: one database file of the engine, kept in SQLite, which serves as the durable page
// store only (atomic, durable commits). Every meaning of the data is the engine's; this class knows
// nothing of SQL Server.
//
// Offers prepared statements (cached by text), transactions and nested savepoints, and registers
// the engine's text collation ("TSQL") that the storage indexes of text columns use.
//
// Many connections (threads and processes) share one file. Reading transactions take no lock
// (write-ahead log readers see the last commit as of their first read); a writing transaction
// holds the file's one write lock until it ends. A connection waiting for that lock waits as long
// as its lock timeout allows (set_lock_timeout), then fails with LockTimeout; a reading
// transaction that wants to write after another connection committed cannot (its snapshot is
// out of date) and fails with SnapshotConflict at once.
//
// Thread safety: one SqliteFile belongs to one session at a time.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

// A prepared statement. Reset before each use by SqliteFile::Prepare.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const std::string& sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  sqlite3_stmt* get() { return stmt_; }
  void Reset();
  // Binding, 1-based.
  void BindNull(int i);
  void BindInt(int i, int64_t v);
  void BindDouble(int i, double v);
  void BindText(int i, std::string_view v);
  void BindBlob(int i, std::string_view v);
  // Steps once: true when a row is available, false when done. Throws StorageError on failure.
  bool Step();
  // Runs to completion (for statements that return no rows).
  void Run();

  int ColumnType(int i) { return sqlite3_column_type(stmt_, i); }
  int64_t ColumnInt(int i) { return sqlite3_column_int64(stmt_, i); }
  double ColumnDouble(int i) { return sqlite3_column_double(stmt_, i); }
  std::string_view ColumnText(int i);
  std::string_view ColumnBlob(int i);

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// How commits reach the file: a write-ahead log (readers never wait for writers; the log and its
// index stay beside the file while it is open), or a rollback journal that exists beside the file
// only during a write (for files that are not the engine's own, where nothing may be left behind).
enum class Journal { kWriteAhead, kRollback };

class SqliteFile {
 public:
  // Opens (creating when `create`) the file. Throws StorageError when it cannot be opened or is
  // not a database file of ours.
  SqliteFile(const std::string& path, bool create, Journal journal = Journal::kWriteAhead);

  // Whether the SQLite database at `path` has a table named `table`, found without writing
  // anything: nullopt when SQLite cannot tell without writing (a journal to roll back first, a
  // lock held elsewhere); false for a file that is not a SQLite database.
  static std::optional<bool> HasTableReadOnly(const std::string& path, const std::string& table);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() { return db_; }
  // Moves on whenever this connection changes rows (INSERT, UPDATE, DELETE, in any of its
  // schemas) or rolls changes back: equal values mean the data read through it is unchanged.
  int64_t ChangeCount() { return sqlite3_total_changes64(db_) + rollbacks_; }

  // Runs statements that return nothing.
  void Exec(const std::string& sql);
  // A cached prepared statement for the text, reset and ready to bind.
  SqliteStatement& Prepare(const std::string& sql);

  // A statement of its own for a cursor that stays open while other statements run; give it
  // back with Return so it can be reused.
  std::unique_ptr<SqliteStatement> Borrow(const std::string& sql);
  void Return(const std::string& sql, std::unique_ptr<SqliteStatement> stmt);

  // How long to wait for the write lock, in milliseconds; -1 (the default) waits indefinitely, 0
  // does not wait at all.
  void set_lock_timeout(int ms) { lock_timeout_ms_ = ms; }
  int lock_timeout() const { return lock_timeout_ms_; }

  // Transactions: Begin/Commit/Rollback the outermost; savepoints nest inside.
  bool in_transaction() const { return in_transaction_; }
  // Begins a transaction that takes no lock: it reads the last commit as of its first read.
  void Begin();
  // Makes sure this connection holds the write lock: begins a writing transaction, or turns the
  // open one into one. Throws LockTimeout when the lock stays taken past the lock timeout, and
  // SnapshotConflict when the open transaction has read data that another connection has changed
  // since (the transaction can then only roll back).
  void BeginWrite();
  void Commit();
  void Rollback();
  void Savepoint(const std::string& name);
  void Release(const std::string& name);
  void RollbackTo(const std::string& name);  // and release it

 private:
  static int OnBusy(void* self, int attempt);
  // Waits a little before the next try for the write lock; false once the lock timeout is spent.
  bool WaitForLock(int attempt);

  std::string path_;
  sqlite3* db_ = nullptr;
  bool in_transaction_ = false;
  int lock_timeout_ms_ = -1;
  int64_t rollbacks_ = 0;        // rollbacks so far (ChangeCount)
  int64_t wait_started_ms_ = 0;  // when the current wait for the write lock began
  std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
  std::unordered_multimap<std::string, std::unique_ptr<SqliteStatement>> pool_;
};

// A failure of the page store itself (I/O error, corrupt file): reported to clients as a severe
// server error.
class StorageError : public std::exception {
 public:
  explicit StorageError(std::string m) : message_(std::move(m)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// The write lock stayed taken by another connection past the lock timeout.
class LockTimeout : public StorageError {
 public:
  LockTimeout() : StorageError("the write lock stayed taken past the lock timeout") {}
};

// A transaction that read an older commit tried to write after another connection committed.
class SnapshotConflict : public StorageError {
 public:
  SnapshotConflict() : StorageError("another connection wrote since this transaction read") {}
};

}  // namespace engine
