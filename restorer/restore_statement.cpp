#include "restorer/restore_statement.h"

namespace restorer {

namespace {

// `text` with every `c` doubled.
std::string Doubled(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    out += ch;
    if (ch == c) out += c;
  }
  return out;
}

}  // namespace

std::string BuildRestoreStatement(std::string_view database_name, std::string_view backup_path,
                                  bool replace) {
  std::string sql = "RESTORE DATABASE [" + Doubled(database_name, ']') + "] FROM DISK='" +
                    Doubled(backup_path, '\'') + "'";
  if (replace) sql += " WITH REPLACE";
  return sql;
}

}  // namespace restorer
