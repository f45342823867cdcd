// The run lock's batches (see run_lock.h).
#include "updater/run_lock.h"

#include <variant>

#include "updater/main_state.h"

namespace updater {

namespace {

constexpr int kMaxNameLength = 64;

// The lock of character `code` at `position` (1-based) of the holder's name.
std::string HostResource(int position, int code) {
  return "schemaup:host:" + std::to_string(position) + ":" + std::to_string(code);
}

// One batch: the run's lock, then, when granted, the locks spelling `computer`. Its one row is
// sp_getapplock's code for `schemaup`.
std::string TakeBatch(const std::string& computer) {
  std::string sql =
      "DECLARE @r int\n"
      "EXEC @r = sp_getapplock @Resource = 'schemaup', @LockMode = 'Exclusive', "
      "@LockOwner = 'Session', @LockTimeout = 0\n"
      "IF @r >= 0\nBEGIN\n";
  int position = 0;
  for (unsigned char c : computer) {
    if (++position > kMaxNameLength) break;
    sql += "  EXEC sp_getapplock @Resource = '" + HostResource(position, c) +
           "', @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = 0\n";
  }
  return sql + "END\nSELECT @r";
}

// One batch reading the holder's name: at each position the printable character whose lock a
// Shared request cannot get; the name ends at the first position with none.
std::string ProbeBatch() {
  return "DECLARE @name nvarchar(64), @pos int, @c int, @found int, @r int, @res nvarchar(40)\n"
         "SET @name = N''\nSET @pos = 1\n"
         "WHILE @pos <= " +
         std::to_string(kMaxNameLength) +
         "\nBEGIN\n"
         "  SET @found = 0\n  SET @c = 33\n"
         "  WHILE @c <= 126 AND @found = 0\n  BEGIN\n"
         "    SET @res = N'schemaup:host:' + CAST(@pos AS nvarchar(3)) + N':' + "
         "CAST(@c AS nvarchar(3))\n"
         "    EXEC @r = sp_getapplock @Resource = @res, @LockMode = 'Shared', "
         "@LockOwner = 'Session', @LockTimeout = 0\n"
         "    IF @r >= 0 EXEC sp_releaseapplock @Resource = @res, @LockOwner = 'Session'\n"
         "    ELSE SET @found = @c\n"
         "    SET @c = @c + 1\n  END\n"
         "  IF @found = 0 BREAK\n"
         "  SET @name = @name + NCHAR(@found)\n  SET @pos = @pos + 1\n"
         "END\nSELECT @name";
}

client::Value FirstValue(const client::QueryResult& result) {
  if (result.rows.empty() || result.rows[0].empty()) return {};
  return result.rows[0][0];
}

std::string HeldMessage(const std::string& computer) {
  std::string who = computer.empty() ? "another computer" : "computer '" + computer + "'";
  return "Another schemaup is already updating this database, on " + who +
         ". Wait until it has finished, then start again.";
}

}  // namespace

RunLockHeld::RunLockHeld(const std::string& computer)
    : client::ProviderError(HeldMessage(computer)), computer_(computer) {}

RunLock::RunLock(MainState& state, const std::string& computer)
    : connection_(state.connection.settings()) {
  connection_.Open(state.settings.connection_text.reveal());
  client::Value code = FirstValue(connection_.ExecuteQuery(TakeBatch(computer)));
  const int64_t* r = std::get_if<int64_t>(&code);
  if (r && *r >= 0) return;
  client::Value name = FirstValue(connection_.ExecuteQuery(ProbeBatch()));
  const std::string* text = std::get_if<std::string>(&name);
  throw RunLockHeld(text ? *text : std::string());
}

}  // namespace updater
