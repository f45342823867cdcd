#include "engine/server/backup.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "engine/common/error.h"
#include "engine/execution/exec_errors.h"
#include "engine/server/server_errors.h"
#include "engine/storage/private_files.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "SCHEMAUP BACKUP 1\n";
constexpr size_t kDigest = 32;

struct DigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// SHA-256 over data given piece by piece.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("checksum failed");
    }
  }
  void Add(const char* data, size_t size) {
    if (EVP_DigestUpdate(ctx_.get(), data, size) != 1) throw std::runtime_error("checksum failed");
  }
  std::string Finish() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out, &n) != 1) throw std::runtime_error("checksum failed");
    return std::string(reinterpret_cast<char*>(out), n);
  }

 private:
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx_;
};

// Files are copied and checked in pieces of this size, so that memory does not grow with the
// database.
constexpr size_t kPiece = 1 << 20;

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Copies a consistent image of the database open on `source` into the file `target` (which
// exists, empty) with SQLite's online backup: page by page, in one step, so that no change of
// another session lands half-way. Returns false when SQLite could not.
bool CopyImage(sqlite3* source, const fs::path& target) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(target.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, SqliteCloser> dest(raw);
  if (rc != SQLITE_OK) return false;
  sqlite3_backup* backup = sqlite3_backup_init(dest.get(), "main", source, "main");
  if (!backup) return false;
  rc = sqlite3_backup_step(backup, -1);
  int finished = sqlite3_backup_finish(backup);
  return rc == SQLITE_DONE && finished == SQLITE_OK;
}

// A header number: decimal digits only (and a '-' for a signed one), within the range of T; nullopt
// otherwise, so that a damaged header reads as a damaged backup set.
template <typename T>
std::optional<T> HeaderNumber(const std::string& text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '\n')
      r += "\\n";
    else if (c == '\\')
      r += "\\\\";
    else
      r.push_back(c);
  }
  return r;
}

std::string Unescape(const std::string& s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      r.push_back(s[i + 1] == 'n' ? '\n' : s[i + 1]);
      ++i;
    } else {
      r.push_back(s[i]);
    }
  }
  return r;
}

}  // namespace

void WriteBackup(void* handle, const BackupHeader& header, const std::string& path) {
  sqlite3* db = static_cast<sqlite3*>(handle);
  // A consistent image of the database, taken into a temporary file beside the target.
  fs::path tmp = fs::path(path).string() + ".tmp-" + std::to_string(::getpid());
  // The backup and the image taken for it are created 0600: they hold the whole database.
  if (int err = CreatePrivateFile(path)) throw errors::CannotOpenBackupDevice(path, err);
  if (int err = CreatePrivateFile(tmp)) throw errors::CannotOpenBackupDevice(tmp.string(), err);
  struct RemoveImage {
    const fs::path& file;
    ~RemoveImage() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } remove_image{tmp};
  if (!CopyImage(db, tmp)) throw errors::CannotOpenBackupDevice(path, EACCES);

  std::error_code ec;
  const uintmax_t image_size = fs::file_size(tmp, ec);
  std::ifstream in(tmp, std::ios::binary);
  if (ec || !in) throw errors::CannotOpenBackupDevice(tmp.string(), EIO);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw errors::CannotOpenBackupDevice(path, errno ? errno : EACCES);
  Sha256 digest;
  const auto put = [&](const char* data, size_t size) {
    digest.Add(data, size);
    out.write(data, static_cast<std::streamsize>(size));
  };
  std::string head = kMagic;
  head += "database=" + Escape(header.database) + "\n";
  head += "server=" + Escape(header.server) + "\n";
  head += "backup_date=" + std::to_string(header.backup_date) + "\n";
  head += "image_size=" + std::to_string(image_size) + "\n\n";
  put(head.data(), head.size());
  std::vector<char> piece(kPiece);
  uintmax_t copied = 0;
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) break;
    put(piece.data(), got);
    copied += got;
  }
  if (in.bad() || copied != image_size) throw errors::CannotOpenBackupDevice(tmp.string(), EIO);
  const std::string sum = digest.Finish();
  out.write(sum.data(), static_cast<std::streamsize>(sum.size()));
  out.flush();
  if (!out) throw errors::CannotOpenBackupDevice(path, EIO);
}

BackupHeader ReadBackup(const std::string& path, const fs::path* image_out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw errors::CannotOpenBackupDevice(path, errno ? errno : ENOENT);
  std::error_code ec;
  const uintmax_t file_size = fs::file_size(path, ec);
  if (ec) throw errors::CannotOpenBackupDevice(path, EIO);
  const size_t magic = sizeof(kMagic) - 1;
  if (file_size < magic + kDigest) throw errors::MalformedMediaFamily(path);
  Sha256 digest;
  uintmax_t consumed = 0;
  // The header: the first line, then key=value lines up to an empty one, all within the part
  // before the digest.
  const auto read_line = [&](std::string& line) {
    line.clear();
    for (char c; consumed < file_size - kDigest && f.get(c);) {
      ++consumed;
      digest.Add(&c, 1);
      if (c == '\n') return true;
      line.push_back(c);
    }
    if (f.bad()) throw errors::CannotOpenBackupDevice(path, EIO);
    return false;
  };
  std::string line;
  if (!read_line(line) || line + "\n" != kMagic) throw errors::MalformedMediaFamily(path);
  BackupHeader h;
  for (;;) {
    if (!read_line(line)) throw errors::MalformedMediaFamily(path);
    if (line.empty()) break;
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw errors::MalformedMediaFamily(path);
    std::string key = line.substr(0, eq), value = Unescape(line.substr(eq + 1));
    if (key == "database") h.database = value;
    if (key == "server") h.server = value;
    if (key == "backup_date") {
      std::optional<int64_t> date = HeaderNumber<int64_t>(value);
      if (!date) throw errors::MalformedMediaFamily(path);
      h.backup_date = *date;
    }
    if (key == "image_size") {
      std::optional<uint64_t> size = HeaderNumber<uint64_t>(value);
      if (!size) throw errors::MalformedMediaFamily(path);
      h.image_size = *size;
    }
  }
  if (file_size - kDigest - consumed != h.image_size || h.database.empty())
    throw errors::MalformedMediaFamily(path);

  // The image, checked as it is read and, when asked for, written out; an image whose digest
  // does not match is removed again.
  std::ofstream out;
  if (image_out) {
    if (CreatePrivateFile(*image_out) != 0) {
      throw errors::TerminatingAbnormally("RESTORE DATABASE");
    }
    out.open(*image_out, std::ios::binary | std::ios::trunc);
  }
  struct RemoveUnlessKept {
    const fs::path* file;
    bool keep = false;
    ~RemoveUnlessKept() {
      std::error_code ignored;
      if (file && !keep) fs::remove(*file, ignored);
    }
  } image{image_out};
  std::vector<char> piece(kPiece);
  for (uint64_t left = h.image_size; left > 0;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    f.read(piece.data(), static_cast<std::streamsize>(want));
    if (static_cast<size_t>(f.gcount()) != want) throw errors::CannotOpenBackupDevice(path, EIO);
    digest.Add(piece.data(), want);
    if (image_out) out.write(piece.data(), static_cast<std::streamsize>(want));
    left -= want;
  }
  char stored[kDigest];
  f.read(stored, kDigest);
  if (static_cast<size_t>(f.gcount()) != kDigest) throw errors::CannotOpenBackupDevice(path, EIO);
  if (digest.Finish() != std::string(stored, kDigest)) throw errors::MalformedMediaFamily(path);
  if (image_out) {
    out.flush();
    if (!out) throw errors::TerminatingAbnormally("RESTORE DATABASE");
    image.keep = true;
  }
  return h;
}

}  // namespace engine
