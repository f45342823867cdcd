// The temporary file a restore writes the database image to before it takes the database's place:
// restore-PID.tmp in the instance directory (PID the restoring process). A process killed during a
// restore leaves its file behind; the next restore in the instance removes it.
//
// Thread safety: plain functions.
#pragma once

#include <filesystem>

namespace engine {

// This process's temporary restore file in `instance_dir`.
std::filesystem::path RestoreTempPath(const std::filesystem::path& instance_dir);

// Removes the temporary restore files (with their -wal and -shm companions) in `instance_dir`
// whose process is no longer running. Files of running processes, this one included, and files
// that cannot be removed are left alone.
void RemoveStaleRestoreTemps(const std::filesystem::path& instance_dir);

}  // namespace engine
