// Files and directories only their owner may read: database files, backups and the data root
// hold the login hashes and the products' data, so everything the engine creates is 0600 (files)
// or 0700 (directories), whatever the process's umask (a umask can only take permission bits
// away). SQLite's own -wal, -shm and -journal files take the mode of their database file.
//
// Thread safety: free functions, safe from any thread.
#pragma once

#include <filesystem>

namespace engine {

// Creates `dir` and any missing parents, each new one 0700; existing directories keep their
// mode. Throws std::filesystem::filesystem_error when one cannot be created.
void CreatePrivateDirectories(const std::filesystem::path& dir);

// Creates `path` as an empty 0600 file when it does not exist (an existing file, its content and
// mode, are left as they are) and checks that it can be written: 0, or the errno why not.
int CreatePrivateFile(const std::filesystem::path& path);

}  // namespace engine
