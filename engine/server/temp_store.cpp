#include "engine/server/temp_store.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace engine {

namespace fs = std::filesystem;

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
    std::string name = (dir / "schemaup-tempdb-XXXXXX").string();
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
  f.Exec("ATTACH DATABASE '" + quoted + "' AS " + schema);
  f.Exec("PRAGMA " + schema + ".journal_mode=MEMORY");
  f.Exec("PRAGMA " + schema + ".synchronous=OFF");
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

}  // namespace engine
