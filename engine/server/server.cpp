#include "engine/server/server.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/catalog/catalog.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/parser/parser.h"
#include "engine/server/backup.h"
#include "engine/server/password.h"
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

std::string ComputerName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "LOCALHOST";
  std::string s(buf);
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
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
  for (char& c : instance) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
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

Instance::Instance(fs::path dir) : dir_(std::move(dir)) {
  CreatePrivateDirectories(dir_);
  EnsureMaster(dir_);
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
  if (DatabaseName(name)) throw errors::DatabaseAlreadyExists(name);
  SqliteFile m((dir_ / "master.sqlite").string(), false);
  m.Begin();
  auto& next = m.Prepare("SELECT COALESCE(MAX(database_id), 4) + 1 FROM __databases");
  next.Step();
  int64_t id = std::max<int64_t>(next.ColumnInt(0), 5);
  next.Reset();
  std::string file = "db" + std::to_string(id) + ".sqlite";
  {
    SqliteFile db((dir_ / file).string(), true);
    db.Begin();
    Catalog::Initialize(&db, name);
    db.Commit();
  }
  SessionState clock;
  auto& ins = m.Prepare(
      "INSERT INTO __databases(database_id, name, file, created) VALUES (?1, ?2, ?3, ?4)");
  ins.BindInt(1, id);
  ins.BindText(2, name);
  ins.BindText(3, file);
  ins.BindInt(4, clock.Now());
  ins.Run();
  m.Commit();
}

void Instance::DropDatabase(const std::string& name) {
  std::optional<std::string> stored = DatabaseName(name);
  if (!stored || CompareText(name, "master") == 0) throw errors::CannotDropDatabase(name);
  std::optional<DatabaseLock> lock = DatabaseLock::TryExclusive(*DatabaseFile(name));
  if (OpenCount(name) > 0 || !lock) {
    throw SqlError(3702, 16, 4,
                   "Cannot drop database \"" + *stored + "\" because it is currently in use.");
  }
  std::optional<fs::path> file = DatabaseFile(name);
  SqliteFile m((dir_ / "master.sqlite").string(), false);
  auto& del = m.Prepare("DELETE FROM __databases WHERE name = ?1");
  del.BindText(1, *stored);
  del.Run();
  if (file) {
    std::error_code ec;
    fs::remove(*file, ec);
    fs::remove(file->string() + "-wal", ec);
    fs::remove(file->string() + "-shm", ec);
    fs::remove(file->string() + ".lock", ec);
  }
}

int Instance::OpenCount(std::string_view name) {
  auto it = in_use_.find(CollationKey(name));
  return it == in_use_.end() ? 0 : it->second;
}

void Instance::AddUse(const std::string& name, int delta) {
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

DatabaseLock DatabaseLock::Shared(const fs::path& db_file, const std::string& name) {
  int fd = OpenLockFile(db_file);
  if (fd < 0) return DatabaseLock(-1);  // a read-only folder: no one can restore over it anyway
  if (!OfdLock(fd, F_RDLCK)) {
    ::close(fd);
    throw SqlError(927, 14, 2,
                   "Database '" + name + "' cannot be opened. It is in the middle of a restore.");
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
  SqliteFile m((dir_ / "master.sqlite").string(), false);
  EnsureLoginTable(m);
  auto& find = m.Prepare("SELECT 1 FROM __logins WHERE login_key = ?1");
  find.BindText(1, CollationKey(name));
  bool exists = find.Step();
  find.Reset();
  if (exists) throw SqlError(15025, 16, 2, "The server principal '" + name + "' already exists.");
  auto& ins = m.Prepare("INSERT INTO __logins(login_key, name, password_hash) VALUES (?1, ?2, ?3)");
  ins.BindText(1, CollationKey(name));
  ins.BindText(2, name);
  ins.BindText(3, HashPassword(password));
  ins.Run();
}

void Instance::DropLogin(const std::string& name) {
  SqliteFile m((dir_ / "master.sqlite").string(), false);
  EnsureLoginTable(m);
  auto& del = m.Prepare("DELETE FROM __logins WHERE login_key = ?1");
  del.BindText(1, CollationKey(name));
  del.Run();
  if (sqlite3_changes(m.handle()) == 0) {
    throw SqlError(15151, 16, 1,
                   "Cannot drop the login '" + name +
                       "', because it does not exist or you do not have permission.");
  }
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
  SqlError e(3013, 16, 1, "RESTORE DATABASE is terminating abnormally.");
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
  std::optional<std::string> existing = DatabaseName(name);
  if (CompareText(name, "master") == 0) {
    throw RestoreFailed(SqlError(3108, 16, 1,
                                 "To restore the master database, the server must be running in "
                                 "single-user mode."));
  }
  if (existing && !replace && CompareText(header.database, *existing) != 0) {
    throw RestoreFailed(SqlError(3154, 16, 4,
                                 "The backup set holds a backup of a database other than the "
                                 "existing '" +
                                     *existing + "' database."));
  }
  if (existing && CompareText(requester_db, *existing) == 0) {
    throw RestoreFailed(SqlError(3102, 16, 1,
                                 "RESTORE cannot process database '" + *existing +
                                     "' because it is in use by this session. It is recommended "
                                     "that the master database be used when performing this "
                                     "operation."));
  }
  std::string stored_name = existing ? *existing : name;
  fs::path target;
  int64_t new_id = 0;
  if (existing) {
    target = *DatabaseFile(name);
  } else {
    SqliteFile m((dir_ / "master.sqlite").string(), false);
    auto& next = m.Prepare("SELECT COALESCE(MAX(database_id), 4) + 1 FROM __databases");
    next.Step();
    new_id = std::max<int64_t>(next.ColumnInt(0), 5);
    next.Reset();
    target = dir_ / ("db" + std::to_string(new_id) + ".sqlite");
  }
  std::optional<DatabaseLock> lock = DatabaseLock::TryExclusive(target);
  if (!lock || OpenCount(stored_name) > 0) {
    throw RestoreFailed(SqlError(3101, 16, 1,
                                 "Exclusive access could not be obtained because the database is "
                                 "in use."));
  }
  fs::path tmp = dir_ / ("restore-" + std::to_string(::getpid()) + ".tmp");
  std::error_code ec;
  try {
    ReadBackup(path, &tmp);
    SqliteFile image(tmp.string(), false);
    image.Begin();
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
    throw RestoreFailed(SqlError(3241, 16, 0,
                                 "The media family on device '" + path +
                                     "' is incorrectly formed. SQL Server cannot process this "
                                     "media family."));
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
    throw RestoreFailed(SqlError(3201, 16, 1,
                                 "Cannot open backup device '" + target.string() +
                                     "'. Operating system error 5(Access is denied.)."));
  }
  if (!existing) {
    SqliteFile m((dir_ / "master.sqlite").string(), false);
    SessionState clock;
    auto& ins = m.Prepare(
        "INSERT INTO __databases(database_id, name, file, created) VALUES (?1, ?2, ?3, ?4)");
    ins.BindInt(1, new_id);
    ins.BindText(2, stored_name);
    ins.BindText(3, target.filename().string());
    ins.BindInt(4, clock.Now());
    ins.Run();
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
  if (credentials) {
    std::optional<std::string> login =
        instance_->CheckLogin(credentials->user, credentials->password);
    if (!login) {
      throw SqlError(18456, 14, 1, "Login failed for user '" + credentials->user + "'.");
    }
    state_.login = *login;
  }
  std::string db = database.empty() ? "master" : database;
  if (!instance_->DatabaseName(db)) {
    throw SqlError(4060, 11, 1,
                   "Cannot open database \"" + db + "\" requested by the login. The login failed.");
  }
  current_ = OpenDatabase(db);
  state_.db = current_.get();
}

Session::Session(const fs::path& file, std::string_view password, Dialect dialect, bool create)
    : instance_(nullptr), server_name_(ComputerName()) {
  state_.hooks = this;
  state_.dialect = dialect;
  bool exists = fs::exists(file);
  if (!exists && !create) {
    throw SqlError(3044, 16, 1,
                   "'" + file.string() +
                       "' is not a valid path. Make sure that the path name is spelled correctly "
                       "and that you are connected to the server on which the file resides.");
  }
  auto h = std::make_unique<DatabaseHandle>();
  h->name = file.stem().string();
  lock_ = DatabaseLock::Shared(file, h->name);
  h->file = std::make_unique<SqliteFile>(file.string(), create);
  if (!exists) {
    h->file->Begin();
    Catalog::Initialize(h->file.get(), h->name);
    h->file->Commit();
  } else {
    auto& st = h->file->Prepare("SELECT value FROM __meta WHERE key = 'password'");
    std::string stored;
    if (st.Step() && st.ColumnType(0) != SQLITE_NULL) stored = std::string(st.ColumnText(0));
    st.Reset();
    if (!stored.empty() && !VerifyPassword(password, stored)) {
      throw SqlError(3031, 16, 1, "Not a valid password.");
    }
  }
  h->catalog = std::make_unique<Catalog>(h->file.get());
  current_ = std::move(h);
  state_.db = current_.get();
}

Session::~Session() {
  if (current_) {
    try {
      if (current_->file->in_transaction()) current_->file->Rollback();
    } catch (...) {
    }
    if (instance_) instance_->AddUse(current_->name, -1);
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
  instance_->AddUse(h->name, 1);
  return h;
}

bool Session::Execute(std::string_view batch, ResultSink& sink,
                      const std::vector<Parameter>& params) {
  state_.sink = &sink;
  Interpreter interp(state_);
  for (const auto& p : params) interp.DeclareParameter(p.name, p.value);
  return interp.RunText(batch);
}

std::vector<std::string> Session::TableList() {
  std::vector<std::string> names;
  for (const auto& [id, o] : current_->catalog->objects()) {
    if (o.type == ObjectType::kTable || o.type == ObjectType::kView) names.push_back(o.name);
  }
  return names;
}

std::vector<std::string> Session::ColumnList(std::string_view table) {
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
  if (own) f.Begin();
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
    throw SqlError(
        3702, 16, 4,
        "Cannot drop database \"" + current_->name + "\" because it is currently in use.");
  }
  instance_->DropDatabase(name);
}

void Session::UseDatabase(const std::string& name) {
  if (state_.trancount > 0 && CompareText(name, current_->name) != 0) {
    throw errors::NotSupported("USE inside an open transaction");
  }
  std::unique_ptr<DatabaseHandle> next = OpenDatabase(name);
  if (instance_) instance_->AddUse(current_->name, -1);
  current_ = std::move(next);
  state_.db = current_.get();
}

void Session::Backup(const std::string& database, const std::string& path) {
  if (!instance_) throw errors::NotSupported("BACKUP of a database file");
  SqlError terminating(3013, 16, 1, "BACKUP DATABASE is terminating abnormally.");
  std::optional<std::string> stored = instance_->DatabaseName(database);
  if (!stored) {
    terminating.add_preceding(SqlError(911, 16, 11,
                                       "Database '" + database +
                                           "' does not exist. Make sure that the name is entered "
                                           "correctly."));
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
    SqlError t(3013, 16, 1, what + " is terminating abnormally.");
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

}  // namespace engine
