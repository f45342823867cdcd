#include "engine/server/backup.h"

#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/common/error.h"
#include "engine/storage/private_files.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[] = "SCHEMAUP BACKUP 1\n";
constexpr size_t kDigest = 32;

std::string OsErrorText(int err) {
  switch (err) {
    case ENOENT:
      return "2(The system cannot find the file specified.)";
    case EACCES:
      return "5(Access is denied.)";
    case ENOTDIR:
      return "3(The system cannot find the path specified.)";
    default:
      return std::to_string(err) + "(" + std::strerror(err) + ")";
  }
}

// 3013: "<verb> DATABASE is terminating abnormally."
SqlError TerminatingAbnormally(const char* verb) {
  return SqlError(3013, 16, 1, std::string(verb) + " DATABASE is terminating abnormally.");
}

SqlError CannotOpen(const std::string& path, int err) {
  return SqlError(
      3201, 16, 1,
      "Cannot open backup device '" + path + "'. Operating system error " + OsErrorText(err) + ".");
}

SqlError Malformed(const std::string& path) {
  return SqlError(3241, 16, 0,
                  "The media family on device '" + path +
                      "' is incorrectly formed. SQL Server cannot process this media family.");
}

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
  if (int err = CreatePrivateFile(path)) throw CannotOpen(path, err);
  if (int err = CreatePrivateFile(tmp)) throw CannotOpen(tmp.string(), err);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr) != SQLITE_OK) {
    throw TerminatingAbnormally("BACKUP");
  }
  std::string t = tmp.string();
  sqlite3_bind_text(st, 1, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
  int rc = sqlite3_step(st);
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw CannotOpen(path, EACCES);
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
  if (!f) throw CannotOpen(path, errno ? errno : EACCES);
  f.write(out.data(), static_cast<std::streamsize>(out.size()));
  f.flush();
  if (!f) throw CannotOpen(path, EIO);
}

BackupHeader ReadBackup(const std::string& path, const fs::path* image_out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw CannotOpen(path, errno ? errno : ENOENT);
  std::ostringstream ss;
  ss << f.rdbuf();
  if (f.bad()) throw CannotOpen(path, EIO);
  std::string data = ss.str();
  size_t magic = sizeof(kMagic) - 1;
  if (data.size() < magic + kDigest || data.compare(0, magic, kMagic) != 0) throw Malformed(path);
  std::string body = data.substr(0, data.size() - kDigest);
  if (Sha256(body) != data.substr(data.size() - kDigest)) throw Malformed(path);
  BackupHeader h;
  size_t pos = magic;
  for (;;) {
    size_t nl = body.find('\n', pos);
    if (nl == std::string::npos) throw Malformed(path);
    std::string line = body.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.empty()) break;
    size_t eq = line.find('=');
    if (eq == std::string::npos) throw Malformed(path);
    std::string key = line.substr(0, eq), value = Unescape(line.substr(eq + 1));
    if (key == "database") h.database = value;
    if (key == "server") h.server = value;
    if (key == "backup_date") h.backup_date = std::stoll(value);
    if (key == "image_size") h.image_size = std::stoull(value);
  }
  if (body.size() - pos != h.image_size || h.database.empty()) throw Malformed(path);
  if (image_out) {
    if (CreatePrivateFile(*image_out) != 0) {
      throw TerminatingAbnormally("RESTORE");
    }
    std::ofstream out(*image_out, std::ios::binary | std::ios::trunc);
    out.write(body.data() + pos, static_cast<std::streamsize>(h.image_size));
    out.flush();
    if (!out) throw TerminatingAbnormally("RESTORE");
  }
  return h;
}

}  // namespace engine
