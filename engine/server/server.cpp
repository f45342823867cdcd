#include "engine/server/server.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/catalog/catalog.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/interpreter.h"
#include "engine/parser/parser.h"
#include "engine/server/password.h"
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
  fs::create_directories(dir_);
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
  if (OpenCount(name) > 0) {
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
  }
}

int Instance::OpenCount(std::string_view name) {
  auto it = in_use_.find(CollationKey(name));
  return it == in_use_.end() ? 0 : it->second;
}

void Instance::AddUse(const std::string& name, int delta) {
  in_use_[CollationKey(name)] += delta;
}

// ---- Session ----------------------------------------------------------------------------------

Session::Session(Instance& instance, const std::string& database, std::string server_name)
    : instance_(&instance), server_name_(std::move(server_name)) {
  if (server_name_.empty()) server_name_ = ComputerName();
  state_.hooks = this;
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
  h->file = std::make_unique<SqliteFile>(file->string(), false);
  h->catalog = std::make_unique<Catalog>(h->file.get());
  instance_->AddUse(h->name, 1);
  return h;
}

bool Session::Execute(std::string_view batch, ResultSink& sink,
                      const std::vector<Parameter>& params) {
  state_.sink = &sink;
  ast::Batch parsed;
  try {
    parsed = ParseBatch(batch);
  } catch (const SqlError& e) {
    for (const auto& p : e.preceding()) sink.Error(p);
    sink.Error(e);
    return false;
  }
  Interpreter interp(state_);
  for (const auto& p : params) interp.DeclareParameter(p.name, p.value);
  return interp.RunBatch(parsed);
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

std::vector<ServerHooks::DatabaseRow> Session::ListDatabases() {
  if (!instance_) return {{current_->name, 5, 0}};
  return instance_->ListDatabases();
}

}  // namespace engine
