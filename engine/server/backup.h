// Backup files of our own format (see docs/backup-format.md): a header naming the source database,
// the database image, and a SHA-256 checksum of everything before it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

struct BackupHeader {
  std::string database;     // the database the backup was taken of
  std::string server;       // the server (instance) it was taken on
  int64_t backup_date = 0;  // datetime ticks
  uint64_t image_size = 0;
};

// Writes a backup of the database file `db_file` (a consistent image taken through `image_source`,
// an open SQLite handle of that database) to `path`. Throws SqlError 3201 when the file cannot be
// written.
void WriteBackup(void* sqlite_handle, const BackupHeader& header, const std::string& path);

// Reads and checks a backup file: 3201 when it cannot be opened or read, 3241 when it is not a
// backup of ours or its checksum fails. With `image_out`, also writes the database image there.
BackupHeader ReadBackup(const std::string& path, const std::filesystem::path* image_out);

}  // namespace engine
