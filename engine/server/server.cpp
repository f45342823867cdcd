#include "engine/server/server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "engine/catalog/catalog.h"
#include "engine/common/ascii.h"
#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/parser/parser.h"
#include "engine/server/backup.h"
#include "engine/server/password.h"
#include "engine/server/restore_temp.h"
#include "engine/server/server_errors.h"
#include "engine/storage/private_files.h"
#include "engine/types/operations.h"

namespace engine {

namespace fs = std::filesystem;

fs::path DefaultDataRoot() {
  if (const char* r = std::getenv("SCHEMAUP_DATA_ROOT"); r && *r) return r;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "schemaup-engine";
  if (const char* h = std::getenv("HOME"); h && *h) {
    return fs::path(h) / ".local" / "share" / "schemaup-engine";
  }
  return fs::temp_directory_path() / "schemaup-engine";
}

std::optional<fs::path> ResolveServerName(std::string_view server, const fs::path& data_root) {
  std::string host(server), instance = "MSSQLSERVER";
  size_t slash = host.find('\\');
  if (slash != std::string::npos) {
    instance = host.substr(slash + 1);
    host.resize(slash);
  }
  while (!host.empty() && host.back() == ' ') host.pop_back();
  while (!host.empty() && host.front() == ' ') host.erase(host.begin());
  bool local = host.empty() || host == "." || CompareText(host, "(local)") == 0 ||
               CompareText(host, "localhost") == 0 || host == "127.0.0.1" ||
               CompareText(host, ComputerName()) == 0;
  if (!local || instance.empty()) return std::nullopt;
  instance = UpperAscii(instance);
  for (char c : instance) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '-';
    if (!ok) return std::nullopt;
  }
  return data_root / instance;
}

// ---- Instance ---------------------------------------------------------------------------------

namespace {

void EnsureMaster(const fs::path& dir) {
  SqliteFile f((dir / "master.sqlite").string(), true);
  f.Exec(
      "CREATE TABLE IF NOT EXISTS __databases(database_id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
      " file TEXT NOT NULL, created INTEGER NOT NULL)");
  f.Exec("CREATE TABLE IF NOT EXISTS __meta(key TEXT PRIMARY KEY, value)");
  auto& st = f.Prepare("SELECT value FROM __meta WHERE key = 'database_name'");
  bool has = st.Step();
  st.Reset();
  if (!has) {
    Catalog::Initialize(&f, "master");
    f.Exec("INSERT OR IGNORE INTO __databases VALUES (1, 'master', 'master.sqlite', 0)");
  }
}

}  // namespace

namespace {

// Removes a database's file and the files beside it (its log, shared memory and lock files).
void RemoveDatabaseFiles(const fs::path& file) {
  std::error_code ec;
  fs::remove(file, ec);
  fs::remove(file.string() + "-wal", ec);
  fs::remove(file.string() + "-shm", ec);
  fs::remove(file.string() + ".lock", ec);
}

// The master registry opened for a change: its write lock is held from construction to Commit
// (the change is rolled back when the object goes first), so the list of databases and logins,
// and the files the list names, change one session at a time across threads and processes. The
// wait for the lock has no time limit (CREATE and DROP DATABASE do not honour LOCK_TIMEOUT).
class MasterChange {
 public:
  explicit MasterChange(const fs::path& dir) : file_((dir / "master.sqlite").string(), false) {
    file_.BeginWrite();
  }
  ~MasterChange() {
    try {
      if (file_.in_transaction()) file_.Rollback();
    } catch (const StorageError&) {
    }
  }
  MasterChange(const MasterChange&) = delete;
  MasterChange& operator=(const MasterChange&) = delete;

  SqliteFile& file() { return file_; }
  void Commit() { file_.Commit(); }

  // The name as stored and the file name of the database called `name`, when there is one.
  std::optional<std::pair<std::string, std::string>> Find(std::string_view name) {
    auto& st = file_.Prepare("SELECT name, file FROM __databases");
    while (st.Step()) {
      if (CompareText(st.ColumnText(0), name) == 0) {
        std::pair<std::string, std::string> found(st.ColumnText(0), st.ColumnText(1));
        st.Reset();
        return found;
      }
    }
    return std::nullopt;
  }

  // The id for a new database (user databases start at 5, as on the server).
  int64_t NextId() {
    auto& next = file_.Prepare("SELECT COALESCE(MAX(database_id), 4) + 1 FROM __databases");
    next.Step();
    int64_t id = std::max<int64_t>(next.ColumnInt(0), 5);
    next.Reset();
    return id;
  }

  void Add(int64_t id, const std::string& name, const std::string& file) {
    SessionState clock;
    auto& ins = file_.Prepare(
        "INSERT INTO __databases(database_id, name, file, created) VALUES (?1, ?2, ?3, ?4)");
    ins.BindInt(1, id);
    ins.BindText(2, name);
    ins.BindText(3, file);
    ins.BindInt(4, clock.Now());
    ins.Run();
  }

 private:
  SqliteFile file_;
};

// The file a new database with this id is kept in. No database owns it yet: whatever lies there
// is left from a creation that never committed, and is removed.
fs::path FreshDatabaseFile(const fs::path& dir, int64_t id) {
  fs::path file = dir / ("db" + std::to_string(id) + ".sqlite");
  RemoveDatabaseFiles(file);
  return file;
}

}  // namespace

Instance::Instance(fs::path dir) : dir_(std::move(dir)) {
  if (!Exists(dir_)) throw InstanceNotFound(dir_);
}

bool Instance::Exists(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / "master.sqlite", ec);
}

std::string Instance::GlobalTemporaryStore() {
  std::lock_guard lock(global_store_mutex_);
  if (!global_store_) global_store_ = std::make_shared<TemporaryStore>();
  return global_store_->EnsureFile();
}

Instance Instance::Create(const fs::path& dir) {
  CreatePrivateDirectories(dir);
  EnsureMaster(dir);
  return Instance(dir);
}

std::optional<std::string> Instance::DatabaseName(std::string_view name) {
  for (const auto& d : ListDatabases()) {
    if (CompareText(d.name, name) == 0) return d.name;
  }
  return std::nullopt;
}

std::optional<fs::path> Instance::DatabaseFile(std::string_view name) {
  SqliteFile f((dir_ / "master.sqlite").string(), false);
  auto& st = f.Prepare("SELECT name, file FROM __databases");
  while (st.Step()) {
    if (CompareText(st.ColumnText(0), name) == 0) return dir_ / std::string(st.ColumnText(1));
  }
  return std::nullopt;
}

std::vector<ServerHooks::DatabaseRow> Instance::ListDatabases() {
  std::vector<ServerHooks::DatabaseRow> rows;
  SqliteFile f((dir_ / "master.sqlite").string(), false);
  auto& st = f.Prepare("SELECT name, database_id, created FROM __databases ORDER BY database_id");
  while (st.Step()) {
    rows.push_back(
        {std::string(st.ColumnText(0)), static_cast<int>(st.ColumnInt(1)), st.ColumnInt(2)});
  }
  return rows;
}

void Instance::CreateDatabase(const std::string& name) {
  MasterChange m(dir_);
  if (m.Find(name)) throw errors::DatabaseAlreadyExists(name);
  int64_t id = m.NextId();
  fs::path file = FreshDatabaseFile(dir_, id);
  try {
    {
      SqliteFile db(file.string(), true);
      db.BeginWrite();
      Catalog::Initialize(&db, name);
      db.Commit();
    }
    m.Add(id, name, file.filename().string());
    m.Commit();
  } catch (...) {
    RemoveDatabaseFiles(file);
    throw;
  }
}

void Instance::DropDatabase(const std::string& name) {
  MasterChange m(dir_);
  std::optional<std::pair<std::string, std::string>> found = m.Find(name);
  if (!found || CompareText(name, "master") == 0) throw errors::CannotDropDatabase(name);
  const std::string& stored = found->first;
  fs::path file = dir_ / found->second;
  std::optional<DatabaseLock> lock = DatabaseLock::TryExclusive(file);
  if (OpenCount(name) > 0 || !lock) {
    throw errors::DatabaseInUse(stored);
  }
  auto& del = m.file().Prepare("DELETE FROM __databases WHERE name = ?1");
  del.BindText(1, stored);
  del.Run();
  m.Commit();
  lock.reset();
  RemoveDatabaseFiles(file);
}

int Instance::OpenCount(std::string_view name) {
  std::lock_guard<std::mutex> hold(in_use_mutex_);
  auto it = in_use_.find(CollationKey(name));
  return it == in_use_.end() ? 0 : it->second;
}

void Instance::AddUse(const std::string& name, int delta) {
  std::lock_guard<std::mutex> hold(in_use_mutex_);
  in_use_[CollationKey(name)] += delta;
}

// ---- Database locks ---------------------------------------------------------------------------

namespace {

int OpenLockFile(const fs::path& db_file) {
  std::string p = db_file.string() + ".lock";
  return ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool OfdLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

// Where a database file opened on its own is locked: one byte far beyond the end of any file and
// beyond the bytes SQLite locks (at 1 GiB), so that the two kinds of lock never meet.
constexpr off_t kFileLockOffset = off_t{1} << 62;

namespace {

// The lock of a database file opened on its own: `type` F_RDLCK (shared) or F_WRLCK (exclusive),
// owned by `fd` from then on.
int LockOnFile(int fd, const fs::path& file, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kFileLockOffset;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    ::close(fd);
    throw errors::FileAlreadyInUse(file.string());
  }
  return fd;
}

}  // namespace

DatabaseLock DatabaseLock::SharedOnFile(int fd, const fs::path& file) {
  return DatabaseLock(LockOnFile(fd, file, F_RDLCK));
}

DatabaseLock DatabaseLock::ExclusiveOnFile(int fd, const fs::path& file) {
  return DatabaseLock(LockOnFile(fd, file, F_WRLCK));
}

DatabaseLock DatabaseLock::Shared(const fs::path& db_file, const std::string& name) {
  int fd = OpenLockFile(db_file);
  if (fd < 0) return DatabaseLock(-1);  // a read-only folder: no one can restore over it anyway
  if (!OfdLock(fd, F_RDLCK)) {
    ::close(fd);
    throw errors::DatabaseBeingRestored(name);
  }
  return DatabaseLock(fd);
}

std::optional<DatabaseLock> DatabaseLock::TryExclusive(const fs::path& db_file) {
  int fd = OpenLockFile(db_file);
  if (fd < 0) return std::nullopt;
  if (!OfdLock(fd, F_WRLCK)) {
    ::close(fd);
    return std::nullopt;
  }
  return DatabaseLock(fd);
}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

DatabaseLock::~DatabaseLock() {
  if (fd_ >= 0) ::close(fd_);
}

// ---- Logins -----------------------------------------------------------------------------------

namespace {

void EnsureLoginTable(SqliteFile& m) {
  m.Exec(
      "CREATE TABLE IF NOT EXISTS __logins(login_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
      " password_hash TEXT NOT NULL)");
}

}  // namespace

void Instance::CreateLogin(const std::string& name, const std::string& password) {
  MasterChange change(dir_);
  SqliteFile& m = change.file();
  EnsureLoginTable(m);
  auto& find = m.Prepare("SELECT 1 FROM __logins WHERE login_key = ?1");
  find.BindText(1, CollationKey(name));
  bool exists = find.Step();
  find.Reset();
  if (exists) throw errors::LoginAlreadyExists(name);
  auto& ins = m.Prepare("INSERT INTO __logins(login_key, name, password_hash) VALUES (?1, ?2, ?3)");
  ins.BindText(1, CollationKey(name));
  ins.BindText(2, name);
  ins.BindText(3, HashPassword(password));
  ins.Run();
  change.Commit();
}

void Instance::DropLogin(const std::string& name) {
  MasterChange change(dir_);
  SqliteFile& m = change.file();
  EnsureLoginTable(m);
  auto& del = m.Prepare("DELETE FROM __logins WHERE login_key = ?1");
  del.BindText(1, CollationKey(name));
  del.Run();
  if (sqlite3_changes(m.handle()) == 0) {
    throw errors::CannotDropLogin(name);
  }
  change.Commit();
}

std::optional<std::string> Instance::CheckLogin(const std::string& name,
                                                const std::string& password) {
  SqliteFile m((dir_ / "master.sqlite").string(), false);
  EnsureLoginTable(m);
  auto& find = m.Prepare("SELECT password_hash, name FROM __logins WHERE login_key = ?1");
  find.BindText(1, CollationKey(name));
  if (!find.Step()) {
    VerifyPasswordWithoutRecord(password);
    return std::nullopt;
  }
  std::string stored(find.ColumnText(0));
  std::string stored_name(find.ColumnText(1));
  find.Reset();
  if (!VerifyPassword(password, stored)) return std::nullopt;
  return stored_name;
}

// ---- Restore ----------------------------------------------------------------------------------

namespace {

SqlError RestoreFailed(SqlError cause) {
  SqlError e = errors::TerminatingAbnormally("RESTORE DATABASE");
  e.add_preceding(std::move(cause));
  return e;
}

}  // namespace

std::vector<std::string> Instance::RestoreDatabase(const std::string& name, const std::string& path,
                                                   bool replace, const std::string& requester_db) {
  BackupHeader header;
  try {
    header = ReadBackup(path, nullptr);
  } catch (SqlError& e) {
    throw RestoreFailed(std::move(e));
  }
  // The registry stays locked to the end: no other session creates or restores a database (and
  // so writes a file) meanwhile.
  MasterChange m(dir_);
  std::optional<std::pair<std::string, std::string>> found = m.Find(name);
  std::optional<std::string> existing;
  if (found) existing = found->first;
  if (CompareText(name, "master") == 0) {
    throw RestoreFailed(errors::RestoreMasterNeedsSingleUser());
  }
  if (existing && !replace && CompareText(header.database, *existing) != 0) {
    throw RestoreFailed(errors::BackupOfOtherDatabase(*existing));
  }
  if (existing && CompareText(requester_db, *existing) == 0) {
    throw RestoreFailed(errors::DatabaseInUseBySession(*existing));
  }
  std::string stored_name = existing ? *existing : name;
  fs::path target;
  int64_t new_id = 0;
  if (existing) {
    target = dir_ / found->second;
  } else {
    new_id = m.NextId();
    target = FreshDatabaseFile(dir_, new_id);
  }
  std::optional<DatabaseLock> lock = DatabaseLock::TryExclusive(target);
  if (!lock || OpenCount(stored_name) > 0) {
    throw RestoreFailed(errors::ExclusiveAccessNotObtained());
  }
  RemoveStaleRestoreTemps(dir_);
  fs::path tmp = RestoreTempPath(dir_);
  std::error_code ec;
  try {
    ReadBackup(path, &tmp);
    SqliteFile image(tmp.string(), false);
    image.BeginWrite();
    auto& st = image.Prepare("UPDATE __meta SET value = ?1 WHERE key = 'database_name'");
    st.BindText(1, stored_name);
    st.Run();
    image.Commit();
    Catalog check(&image);
    image.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (SqlError& e) {
    fs::remove(tmp, ec);
    throw RestoreFailed(std::move(e));
  } catch (const std::exception&) {
    fs::remove(tmp, ec);
    fs::remove(tmp.string() + "-wal", ec);
    fs::remove(tmp.string() + "-shm", ec);
    throw RestoreFailed(errors::MalformedMediaFamily(path));
  }
  fs::remove(tmp.string() + "-wal", ec);
  fs::remove(tmp.string() + "-shm", ec);
  if (existing) {
    // Fold the old database's log into its file first, so nothing of it is left beside the
    // restored image; up to the rename below the old database stays whole.
    {
      SqliteFile old(target.string(), false);
      old.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    fs::remove(target.string() + "-wal", ec);
    fs::remove(target.string() + "-shm", ec);
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw RestoreFailed(errors::CannotOpenBackupDevice(target.string(), EACCES));
  }
  if (!existing) {
    m.Add(new_id, stored_name, target.filename().string());
    m.Commit();
  }
  uint64_t pages = (header.image_size + 8191) / 8192;
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.3f",
                static_cast<double>(header.image_size) / 1048576.0 / 0.05);
  return {"Processed " + std::to_string(pages) + " pages for database '" + stored_name +
              "', file '" + stored_name + "' on file 1.",
          "RESTORE DATABASE successfully processed " + std::to_string(pages) +
              " pages in 0.050 seconds (" + rate + " MB/sec)."};
}

// ---- Session ----------------------------------------------------------------------------------

Session::Session(Instance& instance, const std::string& database, std::string server_name,
                 const std::optional<Credentials>& credentials)
    : instance_(&instance), server_name_(std::move(server_name)) {
  if (server_name_.empty()) server_name_ = ComputerName();
  state_.hooks = this;
  app_locks_ = std::make_unique<AppLocks>(instance.dir() / "applocks.lock");
  state_.app_locks = app_locks_.get();
  if (credentials) {
    std::optional<std::string> login =
        instance_->CheckLogin(credentials->user, credentials->password);
    if (!login) {
      throw errors::LoginFailed(credentials->user);
    }
    state_.login = *login;
  }
  std::string db = database.empty() ? "master" : database;
  if (!instance_->DatabaseName(db)) {
    throw errors::CannotOpenRequestedDatabase(db);
  }
  current_ = OpenDatabase(db);
  state_.db = current_.get();
}

namespace {

// Opens an existing file and checks, without writing anything, that it is an engine database.
// Returns the descriptor (for the file's lock: an exclusive one needs it open for writing).
// Throws the Jet errors above.
int OpenEngineFile(const fs::path& file, bool for_exclusive_lock) {
  int fd = ::open(file.c_str(), (for_exclusive_lock ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0)
    throw errno == ENOENT ? errors::FileNotFound(file.string())
                          : errors::NotAValidPath(file.string());
  static constexpr char kMagic[] = "SQLite format 3";  // and its terminating NUL
  char head[sizeof kMagic] = {};
  struct stat st {};
  bool sqlite = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
                std::string_view(head, sizeof head) == std::string_view(kMagic, sizeof kMagic);
  if (sqlite && SqliteFile::HasTableReadOnly(file.string(), "__meta") == false) sqlite = false;
  if (!sqlite) {
    ::close(fd);
    throw errors::UnrecognizedDatabaseFormat(file.string());
  }
  return fd;
}

}  // namespace

Session::Session(const fs::path& file, std::string_view password, Dialect dialect, bool create,
                 bool exclusive)
    : instance_(nullptr), server_name_(ComputerName()) {
  state_.hooks = this;
  state_.dialect = dialect;
  std::error_code ec;
  fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  if (!fs::is_directory(folder, ec)) throw errors::NotAValidPath(file.string());
  bool exists = fs::exists(file, ec);
  if (!exists && !create) throw errors::FileNotFound(file.string());
  auto h = std::make_unique<DatabaseHandle>();
  h->name = file.stem().string();
  if (!exists) {
    h->file = std::make_unique<SqliteFile>(file.string(), true, Journal::kRollback);
    h->file->BeginWrite();
    Catalog::Initialize(h->file.get(), h->name);
    h->file->Commit();
  }
  int fd = OpenEngineFile(file, exclusive);
  lock_ =
      exclusive ? DatabaseLock::ExclusiveOnFile(fd, file) : DatabaseLock::SharedOnFile(fd, file);
  if (exists) {
    h->file = std::make_unique<SqliteFile>(file.string(), false, Journal::kRollback);
    auto& st = h->file->Prepare("SELECT value FROM __meta WHERE key = 'password'");
    std::string stored;
    if (st.Step() && st.ColumnType(0) != SQLITE_NULL) stored = std::string(st.ColumnText(0));
    st.Reset();
    if (!stored.empty() && !VerifyPassword(password, stored)) {
      throw errors::NotAValidPassword();
    }
  }
  h->catalog = std::make_unique<Catalog>(h->file.get());
  if (dialect == Dialect::kTransactSql) temp_store_.AttachTo(*h);
  current_ = std::move(h);
  state_.db = current_.get();
}

Session::~Session() {
  DropGlobalTemporaryTables();
  if (current_) {
    try {
      if (current_->file->in_transaction()) current_->file->Rollback();
    } catch (...) {
    }
    if (instance_) instance_->AddUse(current_->name, -1);
  }
}

void Session::DropGlobalTemporaryTables() {
  std::map<int, std::string> own = std::move(state_.global_temporary_tables);
  if (!current_ || !current_->global_temp_catalog || own.empty()) return;
  std::string batch = "IF @@TRANCOUNT > 0 ROLLBACK;";
  for (const auto& [id, name] : own) {
    std::string quoted, bracketed;
    for (char c : name) {
      quoted += c == '\'' ? std::string("''") : std::string(1, c);
      bracketed += c == ']' ? std::string("]]") : std::string(1, c);
    }
    // Only the table this session made: a table of the name another session made since is not.
    batch += "\nIF OBJECT_ID(N'tempdb.." + quoted + "') = " + std::to_string(id) + " DROP TABLE [" +
             bracketed + "];";
  }
  try {
    CollectingSink sink;
    Execute(batch, sink);
  } catch (...) {  // the session ends whatever becomes of its tables
  }
}

std::unique_ptr<DatabaseHandle> Session::OpenDatabase(const std::string& name) {
  if (!instance_) throw errors::DatabaseDoesNotExist(name);
  std::optional<fs::path> file = instance_->DatabaseFile(name);
  if (!file) throw errors::DatabaseDoesNotExist(name);
  auto h = std::make_unique<DatabaseHandle>();
  h->name = *instance_->DatabaseName(name);
  lock_ = DatabaseLock::Shared(*file, h->name);
  h->file = std::make_unique<SqliteFile>(file->string(), false);
  h->catalog = std::make_unique<Catalog>(h->file.get());
  // The store is held by one connection at a time: the current one lets it go for the next (and
  // should the USE fail from here on, goes on without holding it, which costs it only time).
  if (current_) temp_store_.Release(*current_);
  temp_store_.AttachTo(*h, instance_->GlobalTemporaryStore());
  instance_->AddUse(h->name, 1);
  return h;
}

bool Session::Execute(std::string_view batch, ResultSink& sink,
                      const std::vector<Parameter>& params, std::vector<Value>* final_values) {
  state_.sink = &sink;
  // Closes the files USE left once the interpreter, and the plans it cached, are gone: a plan
  // made in one database and cached over a USE returns its statements to that file's cache.
  ScopeExit close_left([this] { left_by_use_.clear(); });
  Interpreter interp(state_);
  for (const auto& p : params) interp.DeclareParameter(p.name, p.value);
  bool ok = interp.RunText(batch);
  if (final_values) {
    final_values->clear();
    for (const auto& p : params) {
      int idx = interp.vars().Find(p.name);
      final_values->push_back(idx < 0 ? p.value
                                      : interp.vars().vars[static_cast<size_t>(idx)].value);
    }
  }
  return ok;
}

void Session::RefreshCatalog() {
  SqliteFile& f = *current_->file;
  if (f.in_transaction()) {
    current_->catalog->Refresh();
    return;
  }
  f.Begin();
  try {
    current_->catalog->Refresh();
  } catch (...) {
    f.Rollback();
    throw;
  }
  f.Commit();
}

std::vector<std::string> Session::TableList() {
  RefreshCatalog();
  std::vector<std::string> names;
  for (const auto& [id, o] : current_->catalog->objects()) {
    if (o.type == ObjectType::kTable || o.type == ObjectType::kView) names.push_back(o.name);
  }
  return names;
}

std::vector<std::string> Session::ColumnList(std::string_view table) {
  RefreshCatalog();
  std::vector<std::string> names;
  const TableDef* t = current_->catalog->FindTable(table);
  if (t) {
    for (const auto& c : t->columns) names.push_back(c.name);
    return names;
  }
  // A view's columns are those it had when it was created.
  const ObjectInfo* o = current_->catalog->FindObject(table);
  if (o && o->type == ObjectType::kView) {
    if (auto columns = current_->catalog->ViewColumns(o->object_id)) names = std::move(*columns);
  }
  return names;
}

void Session::SetDatabasePassword(std::string_view password) {
  SqliteFile& f = *current_->file;
  bool own = !f.in_transaction();
  if (own) f.BeginWrite();
  auto& st = f.Prepare("INSERT OR REPLACE INTO __meta(key, value) VALUES ('password', ?1)");
  if (password.empty()) {
    st.BindNull(1);
  } else {
    st.BindText(1, HashPassword(password));
  }
  st.Run();
  if (own) f.Commit();
}

void Session::CreateDatabase(const std::string& name) {
  if (!instance_) throw errors::NotSupported("CREATE DATABASE on a database file");
  instance_->CreateDatabase(name);
}

void Session::DropDatabase(const std::string& name) {
  if (!instance_) throw errors::CannotDropDatabase(name);
  if (current_ && CompareText(current_->name, name) == 0) {
    throw errors::DatabaseInUse(current_->name);
  }
  instance_->DropDatabase(name);
}

void Session::UseDatabase(const std::string& name) {
  // The current database again: its connection, with any open transaction, stays.
  if (instance_ && CompareText(name, current_->name) == 0) return;
  if (state_.trancount > 0 && CompareText(name, current_->name) != 0) {
    throw errors::NotSupported("USE inside an open transaction");
  }
  std::unique_ptr<DatabaseHandle> next = OpenDatabase(name);
  if (instance_) instance_->AddUse(current_->name, -1);
  left_by_use_.push_back(std::move(current_));
  current_ = std::move(next);
  state_.db = current_.get();
}

void Session::Backup(const std::string& database, const std::string& path) {
  if (!instance_) throw errors::NotSupported("BACKUP of a database file");
  SqlError terminating = errors::TerminatingAbnormally("BACKUP DATABASE");
  std::optional<std::string> stored = instance_->DatabaseName(database);
  if (!stored) {
    terminating.add_preceding(errors::BackupDatabaseDoesNotExist(database));
    throw terminating;
  }
  std::unique_ptr<DatabaseHandle> other;
  DatabaseHandle* h = current_.get();
  if (CompareText(current_->name, *stored) != 0) {
    std::optional<fs::path> file = instance_->DatabaseFile(*stored);
    other = std::make_unique<DatabaseHandle>();
    other->name = *stored;
    other->file = std::make_unique<SqliteFile>(file->string(), false);
    h = other.get();
  }
  BackupHeader header;
  header.database = *stored;
  header.server = server_name_;
  header.backup_date = state_.Now();
  try {
    WriteBackup(h->file->handle(), header, path);
  } catch (SqlError& e) {
    terminating.add_preceding(std::move(e));
    throw terminating;
  }
  int64_t pages = static_cast<int64_t>((fs::file_size(path) + 8191) / 8192);
  state_.sink->Message("Processed " + std::to_string(pages) + " pages for database '" + *stored +
                       "', file '" + *stored + "' on file 1.");
  state_.sink->Message("BACKUP DATABASE successfully processed " + std::to_string(pages) +
                       " pages in 0.050 seconds.");
}

void Session::Restore(RestoreKind kind, const std::string& database, const std::string& path,
                      bool replace) {
  if (!instance_) throw errors::NotSupported("RESTORE into a database file");
  if (kind == RestoreKind::kDatabase) {
    for (const auto& m : instance_->RestoreDatabase(database, path, replace, current_->name)) {
      state_.sink->Message(m);
    }
    return;
  }
  BackupHeader h;
  try {
    h = ReadBackup(path, nullptr);
  } catch (SqlError& e) {
    std::string what = kind == RestoreKind::kHeaderOnly   ? "RESTORE HEADERONLY"
                       : kind == RestoreKind::kVerifyOnly ? "VERIFY DATABASE"
                                                          : "RESTORE FILELIST";
    SqlError t = errors::TerminatingAbnormally(what);
    t.add_preceding(std::move(e));
    throw t;
  }
  ResultSink& sink = *state_.sink;
  if (kind == RestoreKind::kVerifyOnly) {
    sink.Message("The backup set on file 1 is valid.");
    return;
  }
  if (kind == RestoreKind::kHeaderOnly) {
    std::vector<ColumnInfo> cols = {
        {"BackupName", SqlType::NVarChar(128)},   {"BackupType", SqlType::Of(TypeId::kSmallInt)},
        {"ServerName", SqlType::NVarChar(128)},   {"DatabaseName", SqlType::NVarChar(128)},
        {"BackupSize", SqlType::Decimal(20, 0)},  {"BackupStartDate", SqlType::DateTime()},
        {"BackupFinishDate", SqlType::DateTime()}};
    sink.BeginResultSet(cols);
    sink.Row({Value::NVarChar(h.database + "-Full Database Backup"),
              Value::Integer(TypeId::kSmallInt, 1), Value::NVarChar(h.server),
              Value::NVarChar(h.database), Value::Decimal(static_cast<Int128>(h.image_size), 20, 0),
              Value::DateTime(h.backup_date), Value::DateTime(h.backup_date)});
    sink.EndResultSet();
    return;
  }
  std::vector<ColumnInfo> cols = {{"LogicalName", SqlType::NVarChar(128)},
                                  {"PhysicalName", SqlType::NVarChar(260)},
                                  {"Type", {TypeId::kChar, 1, 0, 0}},
                                  {"FileGroupName", SqlType::NVarChar(128)},
                                  {"Size", SqlType::Decimal(20, 0)}};
  sink.BeginResultSet(cols);
  sink.Row({Value::NVarChar(h.database), Value::NVarChar(h.database + ".mdf"),
            Value::String("D", {TypeId::kChar, 1, 0, 0}), Value::NVarChar("PRIMARY"),
            Value::Decimal(static_cast<Int128>(h.image_size), 20, 0)});
  sink.EndResultSet();
}

void Session::CreateLogin(const std::string& name, const std::string& password) {
  if (!instance_) throw errors::NotSupported("logins on a database file");
  instance_->CreateLogin(name, password);
}

void Session::DropLogin(const std::string& name) {
  if (!instance_) throw errors::NotSupported("logins on a database file");
  instance_->DropLogin(name);
}

std::vector<ServerHooks::DatabaseRow> Session::ListDatabases() {
  if (!instance_) return {{current_->name, 5, 0}};
  return instance_->ListDatabases();
}

std::string Session::InstanceDirectory() {
  if (!instance_) return {};
  return std::filesystem::absolute(instance_->dir()).lexically_normal().string();
}

}  // namespace engine
