#include "platform/executable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace fs = std::filesystem;

namespace {

IoError ErrorFor(int err) {
  if (err == EACCES || err == EPERM) return IoError("File access denied");
  return IoError("I/O error " + std::to_string(err));
}

}  // namespace

fs::path ExecutableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw ErrorFor(ec.value());
  return exe.parent_path();
}

std::optional<std::string> ReadFirstLine(const fs::path& path) {
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) throw ErrorFor(ec.value());
  if (st.type() == fs::file_type::directory) throw ErrorFor(EISDIR);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw ErrorFor(errno);
  std::string line;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n' && c != '\r') line.push_back(static_cast<char>(c));
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) throw ErrorFor(err);
  if (line.empty()) return std::nullopt;
  return line;
}

std::optional<std::string> ReadServerName(const fs::path& path) {
  std::optional<std::string> line = ReadFirstLine(path);
  if (line && line->find_first_of(";\"'") != std::string::npos) {
    throw IoError(path.string() + ": the server name '" + *line +
                  "' cannot hold ';' or quotes (they would add to the connection string)");
  }
  return line;
}

}  // namespace platform
