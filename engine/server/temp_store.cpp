#include "engine/server/temp_store.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

#include "engine/common/scope_guard.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "schemaup-tempdb-";

// Removes the stores of processes that are no longer running ("schemaup-tempdb-PID-XXXXXX", and
// a journal beside one): a killed process leaves its sessions' stores behind.
void RemoveStaleStores(const fs::path& dir) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(kPrefix)) continue;
    std::string_view rest = std::string_view(name).substr(kPrefix.size());
    pid_t pid = 0;
    auto [stop, err] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (err != std::errc() || pid <= 0 || stop == rest.data() + rest.size() || *stop != '-') {
      continue;
    }
    if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

// Attaches the store file at `path` under `schema`, with the catalogue tables it lacks, and
// returns its catalogue. A store that sessions share keeps a write-ahead log, so that one
// session's reading it never holds up another's writing it. A session's own store is held locked
// by the one connection it is attached to (TemporaryStore::Release lets it go).
std::unique_ptr<Catalog> AttachStore(SqliteFile& f, const std::string& path,
                                     const std::string& schema, bool shared) {
  std::string quoted;
  for (char c : path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  // No other connection may be holding a session's own store: a wait for it would never end.
  const int lock_timeout = f.lock_timeout();
  if (!shared) f.set_lock_timeout(0);
  ScopeExit restore([&f, lock_timeout] { f.set_lock_timeout(lock_timeout); });
  f.Exec("ATTACH DATABASE '" + quoted + "' AS " + schema);
  f.Exec("PRAGMA " + schema + (shared ? ".journal_mode=WAL" : ".journal_mode=MEMORY"));
  f.Exec("PRAGMA " + schema + ".synchronous=OFF");
  // Held from the first transaction on; see TemporaryStore::Release.
  if (!shared) f.Exec("PRAGMA " + schema + ".locking_mode=EXCLUSIVE");
  if (shared) {
    // Written once, by the first session that attaches it; the others only read it.
    auto& st = f.Prepare("SELECT count(*) FROM " + schema + ".sqlite_master WHERE name = '__meta'");
    const bool ready = st.Step() && st.ColumnInt(0) > 0;
    st.Reset();
    if (ready) return std::make_unique<Catalog>(&f, schema);
  }
  // A shared store's first writer waits for the lock rather than upgrading a read.
  if (shared) {
    f.BeginWrite();
  } else {
    f.Begin();
  }
  try {
    Catalog::Initialize(&f, schema, schema);
    f.Commit();
  } catch (...) {
    f.Rollback();
    throw;
  }
  return std::make_unique<Catalog>(&f, schema);
}

}  // namespace

TemporaryStore::~TemporaryStore() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
  for (const char* extra : {"-journal", "-wal", "-shm"}) fs::remove(path_ + extra, ignored);
}

const std::string& TemporaryStore::EnsureFile() {
  if (path_.empty()) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    static std::once_flag swept;
    std::call_once(swept, [&dir] { RemoveStaleStores(dir); });
    std::string name =
        (dir / (std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    int fd = ::mkstemp(name.data());  // 0600
    if (fd < 0) {
      throw StorageError("cannot create the session's temporary store in '" + dir.string() +
                         "': " + std::error_code(errno, std::generic_category()).message());
    }
    ::close(fd);
    path_ = name;
  }
  return path_;
}

void TemporaryStore::AttachTo(DatabaseHandle& h, const std::string& global) {
  SqliteFile& f = *h.file;
  h.temp_catalog = AttachStore(f, EnsureFile(), TableDef::kTempSchema, false);
  h.catalog->AttachTemporary(h.temp_catalog.get());
  if (global.empty()) return;
  h.global_temp_catalog = AttachStore(f, global, TableDef::kGlobalTempSchema, true);
  h.temp_catalog->AttachTemporary(h.global_temp_catalog.get());
}

void TemporaryStore::Release(DatabaseHandle& h) {
  const std::string schema = TableDef::kTempSchema;
  SqliteFile& f = *h.file;
  f.Exec("PRAGMA " + schema + ".locking_mode=NORMAL");
  // The lock goes at the end of the next transaction that reads the file.
  f.Exec("SELECT 1 FROM " + schema + ".sqlite_master LIMIT 1");
}

}  // namespace engine
