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

}  // namespace

TemporaryStore::~TemporaryStore() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove(path_, ignored);
  fs::remove(path_ + "-journal", ignored);
}

void TemporaryStore::AttachTo(DatabaseHandle& h) {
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
  const std::string schema = TableDef::kTempSchema;
  std::string quoted;
  for (char c : path_) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  SqliteFile& f = *h.file;
  // No other connection may be holding the store (see Release): a wait for it would never end.
  const int lock_timeout = f.lock_timeout();
  f.set_lock_timeout(0);
  ScopeExit restore([&f, lock_timeout] { f.set_lock_timeout(lock_timeout); });
  f.Exec("ATTACH DATABASE '" + quoted + "' AS " + schema);
  f.Exec("PRAGMA " + schema + ".journal_mode=MEMORY");
  f.Exec("PRAGMA " + schema + ".synchronous=OFF");
  // Held from the first transaction on; see Release.
  f.Exec("PRAGMA " + schema + ".locking_mode=EXCLUSIVE");
  f.Begin();
  try {
    Catalog::Initialize(&f, schema, schema);
    f.Commit();
  } catch (...) {
    f.Rollback();
    throw;
  }
  h.temp_catalog = std::make_unique<Catalog>(&f, schema);
  h.catalog->AttachTemporary(h.temp_catalog.get());
}

void TemporaryStore::Release(DatabaseHandle& h) {
  const std::string schema = TableDef::kTempSchema;
  SqliteFile& f = *h.file;
  f.Exec("PRAGMA " + schema + ".locking_mode=NORMAL");
  // The lock goes at the end of the next transaction that reads the file.
  f.Exec("SELECT 1 FROM " + schema + ".sqlite_master LIMIT 1");
}

}  // namespace engine
