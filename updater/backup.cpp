/*
 * Makes the backup that precedes a run and thins out older ones. BackUpBeforeRun chooses by
 * database kind: SQL Server writes and verifies a file itself through the open connection, while
 * an Access file is copied with the connection closed for the duration. Both ways name the file
 * with BackupFileName, and PruneBackups recognises old files by that same layout, so the two must
 * change together. Pruning comes last, after the new backup has succeeded, and is skipped when the
 * file lies in a folder only the server knows.
 */
#include "updater/backup.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "client/provider_error.h"
#include "platform/executable.h"
#include "updater/main_state.h"
#include "updater/primitives.h"

namespace updater {

namespace fs = std::filesystem;

namespace {

// Text quoted for a T-SQL string: ' doubled.
std::string Quoted(std::string_view text) {
  // O'Neil becomes 'O''Neil'; undoubled, the quote would end the string early.
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// A name between brackets: ] doubled.
std::string Bracketed(std::string_view name) {
  // a]b becomes [a]]b]. An opening bracket inside a name needs no doubling.
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

std::tm LocalNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The first column of the first row as text, or "" when there is none.
std::string FirstText(const client::QueryResult& r) {
  // A value held as anything but a string also gives "", which the callers take as "not known".
  if (r.rows.empty() || r.rows.front().empty()) return "";
  const auto* s = std::get_if<std::string>(&r.rows.front().front());
  return s ? *s : "";
}

// The folder a server elsewhere writes to, as the server sees it: its default backup folder
// where it reports one, else the settings' backup.server_folder.
std::string ServerBackupFolder(MainState& state) {
  try {
    // SERVERPROPERTY returns sql_variant, so the cast makes it text. An unknown property yields
    // NULL rather than an error, and the empty text then leads to the setting below.
    std::string folder = FirstText(state.connection.ExecuteQuery(
        "SELECT CAST(SERVERPROPERTY('InstanceDefaultBackupPath') AS nvarchar(4000))"));
    if (!folder.empty()) return folder;
  } catch (const client::ProviderError&) {
    // An older server without the property: the setting says where.
  }
  if (state.config.backup_server_folder.empty()) {
    throw platform::IoError(
        "The server does not report its default backup folder; set backup.server_folder in the "
        "settings file, or run with --backup-dir or --no-backup.");
  }
  return state.config.backup_server_folder;
}

// `folder` joined to `name` with the separator the folder already uses.
std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // D:\Backups is joined with a backslash, /var/backups with a slash; a folder holding no
  // separator gets a slash.
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + (folder.find('\\') != std::string::npos ? "\\" : "/") + name;
}

// A local folder, made when missing.
fs::path MadeFolder(const fs::path& folder) {
  std::error_code ec;
  // A folder that already exists is no error here.
  fs::create_directories(folder, ec);
  if (ec) {
    throw platform::IoError("Cannot make the backup folder " + folder.string() + ": " +
                            ec.message());
  }
  return folder;
}

std::string SqlServerBackup(MainState& state, const std::string& product) {
  std::string database = FirstText(state.connection.ExecuteQuery("SELECT DB_NAME()"));
  if (database.empty()) database = product;
  std::string name = BackupFileName(product, database, LocalNow(), ".bak");
  bool local = state.connection.OnThisComputer();
  // Set only when this process can reach the folder itself; left unset, the server's own folder is
  // used and nothing is pruned.
  std::optional<fs::path> local_folder;
  std::string file;
  // A given folder wins even when the server is elsewhere. The server opens the path as it stands,
  // so the path must lead to the same folder on both sides.
  if (state.backup_dir) {
    local_folder = MadeFolder(*state.backup_dir);
  } else if (local) {
    local_folder = MadeFolder(LocalBackupFolder(state.exe_dir));
  }
  file = local_folder ? (*local_folder / name).string() : Joined(ServerBackupFolder(state), name);
  RunStatement(state, "BACKUP DATABASE " + Bracketed(database) + " TO DISK = " + Quoted(file) +
                          " WITH INIT");
  // Checks that the backup is complete and readable without restoring it. It runs before the
  // pruning, so older files go only once the new one has passed.
  RunStatement(state, "RESTORE VERIFYONLY FROM DISK = " + Quoted(file));
  if (local_folder)
    PruneBackups(*local_folder, product, database, ".bak", state.config.backup_keep);
  return file;
}

std::string AccessCopy(MainState& state, const std::string& product) {
  fs::path source = state.settings.access_file_path;
  // The extension keeps its dot: shop.mdb gives ".mdb" here and "shop" as the database.
  std::string extension = source.extension().string();
  std::string database = source.stem().string();
  fs::path folder =
      MadeFolder(state.backup_dir ? *state.backup_dir : LocalBackupFolder(state.exe_dir));
  fs::path target = folder / BackupFileName(product, database, LocalNow(), extension);
  // No connection may hold the file while it is copied.
  state.connection.Close();
  std::error_code ec;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  // Reconnects before looking at ec, so that a failed copy also leaves the run with its
  // connection. The copy reports through ec for the same reason: a throw would skip this line.
  state.connection.Reconnect();
  if (ec) {
    throw platform::IoError("Cannot copy " + source.string() + " to " + target.string() + ": " +
                            ec.message());
  }
  PruneBackups(folder, product, database, extension, state.config.backup_keep);
  return target.string();
}

}  // namespace

fs::path LocalBackupFolder(const fs::path& exe_dir) {
  return exe_dir / "data" / "AutoBackups";
}

std::string BackupFileName(std::string_view product, std::string_view database, const std::tm& when,
                           std::string_view extension) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &when);
  return std::string(product) + "_" + std::string(database) + "_" + stamp + std::string(extension);
}

void PruneBackups(const fs::path& folder, std::string_view product, std::string_view database,
                  std::string_view extension, int keep) {
  // With product P and database Shop the prefix is P_Shop_ and a .bak name has 7 + 15 + 4 = 26
  // characters. P_Shop_2_20240131_235959.bak has 28, so another database's files are not taken for
  // this one's.
  const std::string prefix = std::string(product) + "_" + std::string(database) + "_";
  const size_t stamp_size = 15;  // yyyymmdd_hhmmss
  std::vector<fs::path> ours;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    // The length is tested before the comparisons, which keeps their offsets and the substr below
    // within the name.
    if (!entry.is_regular_file() || name.size() != prefix.size() + stamp_size + extension.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
      continue;
    }
    std::string stamp = name.substr(prefix.size(), stamp_size);
    bool shaped = stamp[8] == '_' && std::all_of(stamp.begin(), stamp.end(), [](char c) {
                    return c == '_' || (c >= '0' && c <= '9');
                  });
    if (shaped) ours.push_back(entry.path());
  }
  // The time stamp sorts as text: newest last.
  std::sort(ours.begin(), ours.end());
  // A keep of zero or less counts as 1, so the newest backup stays.
  const size_t kept = static_cast<size_t>(std::max(keep, 1));
  // With five files and kept 3, indexes 0 and 1 go. Adding to i avoids the unsigned wrap that
  // ours.size() - kept would give with fewer files. A file that cannot be removed is passed over.
  for (size_t i = 0; i + kept < ours.size(); ++i) fs::remove(ours[i], ec);
}

std::optional<std::string> BackUpBeforeRun(MainState& state) {
  // Cleared first, so a run that takes no backup, or fails to, does not show an earlier run's
  // file.
  state.backup_file.reset();
  if (!state.backup_before_run) return std::nullopt;
  const std::string& product = state.settings.product_key;
  switch (state.selection.kind) {
    case DatabaseKind::kSqlServer:
      state.backup_file = SqlServerBackup(state, product);
      break;
    case DatabaseKind::kAccess:
      state.backup_file = AccessCopy(state, product);
      break;
    case DatabaseKind::kOracle:
      break;
  }
  return state.backup_file;
}

std::string RestoreHint(std::string_view backup_file) {
  return "The database can be restored from " + std::string(backup_file) +
         " with the restore tool (restorer).";
}

}  // namespace updater
