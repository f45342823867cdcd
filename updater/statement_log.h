// StatementLog: every statement the updater sends, as JSON lines. A statement takes two lines:
// its text, written before it is sent, and its outcome, written when the server has answered:
//
//   {"time":"2024-05-01T10:20:30.123Z","product":"Bistro","step":11,"table":"Setting",
//    "sql":"alter table Setting alter column Auto_back  integer\r\n"}
//   {"time":"2024-05-01T10:20:30.141Z","ok":true,"error":null}
//
// An outcome line (the one with "ok") belongs to the statement line just before it. `step` is
// null outside a step (the drop before the first step); `error` is the provider's text when `ok`
// is false. The statement text is written exactly as sent (carriage returns, tabs and Persian text
// escaped as JSON, UTF-8). Values bound to parameters and the connection string are never
// written.
//
// Each line reaches the file whole, in one write() to a file opened for appending, before
// Sent/Outcome return; so when the updater is killed, every statement it sent is in the log, and a
// last statement line with no outcome line is one whose outcome is unknown (it may or may not have
// been committed). The file is created readable by its owner only.
//
// Thread safety: one thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

struct StatementRecord {
  std::string_view product;
  std::optional<int> step;
  std::string_view table;
  std::string_view sql;
};

class StatementLog {
 public:
  // Opens (appending to) `path`, creating it 0600. Throws std::runtime_error when it cannot be
  // opened.
  explicit StatementLog(const std::filesystem::path& path);
  ~StatementLog();
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;

  // Writes the line of a statement about to be sent. Throws std::runtime_error when the line
  // cannot be written (the statement must not be sent unrecorded).
  void Sent(const StatementRecord& record);
  // Writes the outcome of the statement last passed to Sent: `error` is the provider's text when
  // `ok` is false. Throws std::runtime_error when the line cannot be written.
  void Outcome(bool ok, std::string_view error = {});

 private:
  void WriteLine(const std::string& line);

  std::filesystem::path path_;
  int fd_ = -1;
};

// `text` as a JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

}  // namespace updater
