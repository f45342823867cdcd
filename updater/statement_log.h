// StatementLog: every statement the updater sends, one JSON object a line:
//
//   {"time":"2024-05-01T10:20:30.123Z","product":"Bistro","step":11,"table":"Setting",
//    "sql":"alter table Setting alter column Auto_back  integer\r\n","ok":true,"error":null}
//
// `step` is null outside a step (the drop before the first step); `error` is the provider's text
// when `ok` is false. The statement text is written exactly as sent (carriage returns, tabs and
// Persian text escaped as JSON, UTF-8). Values bound to parameters and the connection string are
// never written. Each line is flushed as it is written.
//
// Thread safety: one thread.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

struct StatementRecord {
  std::string_view product;
  std::optional<int> step;
  std::string_view table;
  std::string_view sql;
  bool ok = true;
  std::string_view error;
};

class StatementLog {
 public:
  // Opens (appending to) `path`. Throws std::runtime_error when it cannot be opened.
  explicit StatementLog(const std::filesystem::path& path);

  void Write(const StatementRecord& record);

 private:
  std::ofstream out_;
};

// `text` as a JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace updater
