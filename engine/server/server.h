// The server: instances (directories under a data root) holding databases (one file each), the
// names by which clients reach an instance, and sessions that run batches against a database.
//
// An instance directory holds master.sqlite (the list of databases) and one file per database.
//
// Many sessions (threads of one process, or processes) share an instance and its databases. The
// list of databases and logins in master changes under master's write lock, together with the
// files it names.
//
// Thread safety: an Instance may be shared by threads; a Session is used by one thread at a time.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/computer_name.h"
#include "engine/execution/result_sink.h"
#include "engine/execution/runtime.h"
#include "engine/server/temp_store.h"

namespace engine {

// The default data root: $SCHEMAUP_DATA_ROOT, else $XDG_DATA_HOME/schemaup-engine, else
// ~/.local/share/schemaup-engine.
std::filesystem::path DefaultDataRoot();

// The instance directory a server name reaches, or nullopt when the name does not denote this
// machine. "(local)", ".", "localhost", "127.0.0.1" and this computer's name denote it, with an
// optional "\INSTANCE" part ("MSSQLSERVER" when absent; compared without letter case).
std::optional<std::filesystem::path> ResolveServerName(std::string_view server,
                                                       const std::filesystem::path& data_root);

// A server name that reaches no instance: its directory holds none. A connection never creates
// an instance; only Instance::Create does.
class InstanceNotFound : public std::runtime_error {
 public:
  explicit InstanceNotFound(const std::filesystem::path& dir)
      : std::runtime_error("no instance in '" + dir.string() + "'") {}
};

class Instance {
 public:
  // Opens the instance in `dir`. Throws InstanceNotFound when `dir` holds no instance.
  explicit Instance(std::filesystem::path dir);
  // Creates the instance in `dir` (its folder and master database) unless it exists, and opens
  // it. Idempotent.
  static Instance Create(const std::filesystem::path& dir);
  // Whether `dir` holds an instance.
  static bool Exists(const std::filesystem::path& dir);
  // REQUIRES: no session uses `other` (its counts move; the lock guarding them does not).
  Instance(Instance&& other) noexcept
      : dir_(std::move(other.dir_)),
        in_use_(std::move(other.in_use_)),
        global_store_(std::move(other.global_store_)) {}
  Instance& operator=(Instance&&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The file of a database, or nullopt when the instance has no database of that name.
  std::optional<std::filesystem::path> DatabaseFile(std::string_view name);
  // The name as stored (its own letter case), or nullopt.
  std::optional<std::string> DatabaseName(std::string_view name);
  void CreateDatabase(const std::string& name);
  void DropDatabase(const std::string& name);
  std::vector<ServerHooks::DatabaseRow> ListDatabases();

  // How many sessions of this process have the database open (sessions register themselves).
  int OpenCount(std::string_view name);
  void AddUse(const std::string& name, int delta);

  // Logins kept in master: a SQL login's password is stored only as a salted slow hash.
  void CreateLogin(const std::string& name, const std::string& password);
  void DropLogin(const std::string& name);
  // The login's name as created, when it exists and the password is its own; nullopt otherwise.
  std::optional<std::string> CheckLogin(const std::string& name, const std::string& password);

  // Restores a backup file over (or as) a database, atomically: a failed restore leaves the old
  // database as it was. `requester_db`: the requesting session's own database. Returns the
  // informational messages of a successful restore.
  std::vector<std::string> RestoreDatabase(const std::string& name, const std::string& path,
                                           bool replace, const std::string& requester_db);

  // The file of the instance's global temporary tables (##name), which every session of this
  // Instance attaches: made on first use, removed with the Instance.
  std::string GlobalTemporaryStore();

 private:
  std::filesystem::path dir_;
  std::mutex in_use_mutex_;
  std::map<std::string, int> in_use_;  // collation key -> sessions
  std::mutex global_store_mutex_;
  std::shared_ptr<TemporaryStore> global_store_;
};

// A hold on a database file that other sessions (of any process) can see: sessions hold it
// shared while they have the database open; restore and drop need it exclusively. An instance's
// databases are locked through a lock file in the instance's own folder; a database file opened
// on its own (a user's file) is locked on a byte range of the file itself, far beyond anything
// SQLite locks or writes, so that nothing is written into or beside it.
class DatabaseLock {
 public:
  // Shared: throws SqlError 927 when the database is being restored.
  static DatabaseLock Shared(const std::filesystem::path& db_file, const std::string& name);
  // Shared, on the file itself through `fd` (open for reading), which the lock then owns.
  // REQUIRES: fd >= 0. Throws SqlError 3045 when another session holds the file exclusively.
  static DatabaseLock SharedOnFile(int fd, const std::filesystem::path& file);
  // As SharedOnFile, exclusively: throws SqlError 3045 when any other session holds the file.
  static DatabaseLock ExclusiveOnFile(int fd, const std::filesystem::path& file);
  // Exclusive without waiting: nullopt when any session holds the database.
  static std::optional<DatabaseLock> TryExclusive(const std::filesystem::path& db_file);
  DatabaseLock(DatabaseLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  DatabaseLock& operator=(DatabaseLock&& o) noexcept;
  ~DatabaseLock();

 private:
  explicit DatabaseLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Credentials of a SQL login; absent for a trusted (integrated) connection.
struct Credentials {
  std::string user;
  std::string password;
};

// A value bound to a statement by name ("@p1"): the statement reads it as a variable.
struct Parameter {
  std::string name;
  Value value;
};

class Session : public ServerHooks {
 public:
  // Connects to `database` (default "master"). Throws SqlError 4060 when it does not exist, and
  // 18456 when `credentials` name no login of the instance or the wrong password.
  Session(Instance& instance, const std::string& database, std::string server_name = "",
          const std::optional<Credentials>& credentials = std::nullopt);
  // Opens a database file on its own, with no instance (the Access kind of database), in the
  // manner of Jet: throws SqlError 3031 "Not a valid password." when the file carries a password
  // and `password` is not it; 3024 "Could not find file" when it does not exist and `create` is
  // false; 3044 "not a valid path" when its folder does not exist; 3343 "Unrecognized database
  // format" when it is not an engine database (a file that is not one is never written to).
  // Nothing is kept beside the file but SQLite's rollback journal during a write.
  // `exclusive`: no other session (of any process) may open the file while this one has it
  // (Jet's "Share Exclusive" mode); both refusals are 3045.
  Session(const std::filesystem::path& file, std::string_view password, Dialect dialect,
          bool create, bool exclusive = false);
  ~Session() override;

  // Parses and runs one batch, sending results, messages and errors to `sink`. Returns false when
  // any error was reported. `params` are declared as variables of the batch; with `final_values`,
  // their values when the batch ends are stored there in the same order (what an EXEC ... OUTPUT
  // of the batch wrote into them).
  bool Execute(std::string_view batch, ResultSink& sink, const std::vector<Parameter>& params = {},
               std::vector<Value>* final_values = nullptr);

  // The names of the tables and views of the current database, as committed.
  std::vector<std::string> TableList();
  // The column names of a table or view, by bare name; empty for an unknown name.
  std::vector<std::string> ColumnList(std::string_view table);
  // Sets (or, with an empty text, removes) the current database's password.
  void SetDatabasePassword(std::string_view password);

  // Fixes GETDATE() to a moment (datetime ticks), or back to the system clock with nullopt.
  void SetClock(std::optional<int64_t> ticks) { state_.fixed_now = ticks; }
  const std::string& database() const { return state_.db->name; }
  SessionState& state() { return state_; }
  // The file of the session's temporary store (#tables, table variables): removed when the
  // session ends; empty for a session that has none.
  const std::string& temporary_store_path() const { return temp_store_.path(); }

  // ServerHooks
  void CreateDatabase(const std::string& name) override;
  void DropDatabase(const std::string& name) override;
  void UseDatabase(const std::string& name) override;
  std::vector<DatabaseRow> ListDatabases() override;
  std::string ServerName() override { return server_name_; }
  std::string InstanceDirectory() override;
  void Backup(const std::string& database, const std::string& path) override;
  void Restore(RestoreKind kind, const std::string& database, const std::string& path,
               bool replace) override;
  void CreateLogin(const std::string& name, const std::string& password) override;
  void DropLogin(const std::string& name) override;

 private:
  std::unique_ptr<DatabaseHandle> OpenDatabase(const std::string& name);
  // Brings the current database's catalogue up to the schema other sessions have committed.
  void RefreshCatalog();
  // As the session ends: rolls back its transaction and drops the global temporary tables it
  // created and still has. A statement of another session reading one holds the store, and the
  // drop waits for it to end.
  void DropGlobalTemporaryTables();

  Instance* instance_;  // null for a database file opened on its own
  std::string server_name_;
  SessionState state_;
  // The session's #temporary tables and table variables; outlives every database handle.
  TemporaryStore temp_store_;
  // On the current database's file; released after the file is closed (declared first).
  std::optional<DatabaseLock> lock_;
  std::unique_ptr<DatabaseHandle> current_;
  // The handles USE has left in the batch running: its cached plans may still hold statements of
  // their files, so they are closed once the batch's interpreter is gone.
  std::vector<std::unique_ptr<DatabaseHandle>> left_by_use_;
  // sp_getapplock's locks, in the instance's `applocks.lock` (none for a file on its own).
  std::unique_ptr<AppLocks> app_locks_;
};

}  // namespace engine
