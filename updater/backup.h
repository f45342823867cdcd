// The backup taken before a run's first statement: a full backup of the SQL Server database
// (BACKUP DATABASE ... WITH INIT, then RESTORE VERIFYONLY of the file) or a copy of the Access
// file, into the folder of automatic backups, keeping the newest few per database.
//
// A backup that fails throws (client::ProviderError with the server's text, platform::IoError for
// a copy or a folder that cannot be made) before anything is changed.
//
// Thread safety: one thread.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

class MainState;

// The folder of automatic backups beside the programs: the restore tool's file dialog opens here.
std::filesystem::path LocalBackupFolder(const std::filesystem::path& exe_dir);

// "<product>_<database>_<yyyymmdd>_<hhmmss><extension>", the time as `when` gives it (local).
std::string BackupFileName(std::string_view product, std::string_view database, const std::tm& when,
                           std::string_view extension);

// Removes from `folder` all but the `keep` newest files named by BackupFileName for this product,
// database and extension; files of any other name are left alone.
void PruneBackups(const std::filesystem::path& folder, std::string_view product,
                  std::string_view database, std::string_view extension, int keep);

// Takes the backup for the open connection of `state` unless state.backup_before_run is off or
// the kind has none (Oracle). Returns the file's name (as the server sees it for a server
// elsewhere), also kept in state.backup_file. REQUIRES: the connection is open.
std::optional<std::string> BackUpBeforeRun(MainState& state);

// The line added after the server's text when a step fails after a backup was taken.
std::string RestoreHint(std::string_view backup_file);

}  // namespace updater
