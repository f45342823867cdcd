// ConnectionString: the key=value;... text that opens a connection, as OLE DB writes it.
//
// Keys are compared without letter case and trimmed of surrounding blanks ("; Jet OLEDB:Database
// Password=" names the key "Jet OLEDB:Database Password"). A value is kept exactly as written up
// to the next ';', or is quoted as OLE DB quotes it: in double quotes (or single quotes), the
// quote character doubled inside, so that it may hold ';', '=' and quotes (QuotedValue writes
// one). Empty pairs (";;", a trailing ";") are skipped; a later pair with the same key replaces
// an earlier one.
//
// The text may carry passwords: nothing here prints it, and the type has no stream output.
//
// Thread safety: plain value type.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

class ConnectionString {
 public:
  // Parses `text`. Throws ProviderError (MalformedConnectionString) for a pair without '=', with
  // an empty key, or with a quoted value that is not closed or is followed by more than blanks.
  static ConnectionString Parse(std::string_view text);

  // The value of `key` (any letter case), or nullopt when absent.
  std::optional<std::string> Get(std::string_view key) const;
  // The value of `key`, or `fallback` when absent.
  std::string GetOr(std::string_view key, std::string_view fallback) const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;  // key as written, value
};

// `value` as it is written after "Key=" so that Parse reads it back unchanged and it adds or
// changes no other pair: as it is when it holds no ';' or quote and has no blank at either end,
// else in double quotes (single quotes when it holds a double quote), the quote doubled inside.
std::string QuotedValue(std::string_view value);

// ASCII-only letter-case-insensitive equality, the way provider keywords compare.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace client
