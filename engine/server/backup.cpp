#include "engine/server/backup.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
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

std::string Sha256(const std::string& data) {
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out, &n) != 1) {
    throw std::runtime_error("checksum failed");
  }
  return std::string(reinterpret_cast<char*>(out), n);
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
  // A consistent image of the database, taken by SQLite into a temporary file beside the target.
  fs::path tmp = fs::path(path).string() + ".tmp-" + std::to_string(::getpid());
  // The backup and the image taken for it are created 0600: they hold the whole database.
  if (int err = CreatePrivateFile(path)) throw errors::CannotOpenBackupDevice(path, err);
  if (int err = CreatePrivateFile(tmp)) throw errors::CannotOpenBackupDevice(tmp.string(), err);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK) {
    throw errors::TerminatingAbnormally("BACKUP DATABASE");
  }
  std::string t = tmp.string();
  sqlite3_bind_text(st, 1, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw errors::CannotOpenBackupDevice(path, EACCES);
  }
  std::string image;
  {
    std::ifstream in(tmp, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    image = ss.str();
  }
  std::error_code ec;
  fs::remove(tmp, ec);
  std::string out = kMagic;
  out += "database=" + Escape(header.database) + "\n";
  out += "server=" + Escape(header.server) + "\n";
  out += "backup_date=" + std::to_string(header.backup_date) + "\n";
  out += "image_size=" + std::to_string(image.size()) + "\n\n";
  out += image;
  out += Sha256(out);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw errors::CannotOpenBackupDevice(path, errno ? errno : EACCES);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  f.flush();
  if (!f) throw errors::CannotOpenBackupDevice(path, EIO);
}

BackupHeader ReadBackup(const std::string& path, const fs::path* image_out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw errors::CannotOpenBackupDevice(path, errno ? errno : ENOENT);
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) throw errors::CannotOpenBackupDevice(path, EIO);
  std::string data = ss.str();
  size_t magic = sizeof(kMagic) - 1;
  if (data.size() < magic + kDigest || data.compare(0, magic, kMagic) != 0)
    throw errors::MalformedMediaFamily(path);
  std::string body = data.substr(0, data.size() - kDigest);
  if (Sha256(body) != data.substr(data.size() - kDigest)) throw errors::MalformedMediaFamily(path);
  BackupHeader h;
  size_t pos = magic;
  for (;;) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string::npos) throw errors::MalformedMediaFamily(path);
    std::string line = body.substr(pos, nl - pos);
    pos = nl + 1;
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
  if (body.size() - pos != h.image_size || h.database.empty())
    throw errors::MalformedMediaFamily(path);
  if (image_out) {
    if (CreatePrivateFile(*image_out) != 0) {
      throw errors::TerminatingAbnormally("RESTORE DATABASE");
    }
    std::ofstream out(*image_out, std::ios::binary | std::ios::trunc);
    out.write(body.data() + pos, static_cast<std::streamsize>(h.image_size));
    out.flush();
    if (!out) throw errors::TerminatingAbnormally("RESTORE DATABASE");
  }
  return h;
}

}  // namespace engine
