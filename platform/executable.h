// The running executable's folder and the small text files the programs keep beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// An input/output error: a file that exists but cannot be opened or read.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message) : std::runtime_error(message) {}
  static constexpr const char* kClassName = "EInOutError";
};

// The folder of the running executable. Throws IoError when the system cannot tell it.
std::filesystem::path ExecutableDir();

// The first line of the text file at `path`, exactly as stored up to the end of the line (a line
// ends at LF, CR LF or a lone CR; the ending is not part of the line). nullopt when the file does
// not exist or its first line is empty. Throws IoError when the file exists but cannot be opened
// or read (a folder of that name included).
std::optional<std::string> ReadFirstLine(const std::filesystem::path& path);

// The SQL Server instance named by the first line of the ServerName.txt at `path`, read as
// ReadFirstLine reads it. The name goes into connection strings, where ';' or a quote would end
// it and add or change other attributes: such a line is refused with an IoError naming the file.
std::optional<std::string> ReadServerName(const std::filesystem::path& path);

}  // namespace platform
