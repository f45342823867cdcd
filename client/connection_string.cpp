#include "client/connection_string.h"

#include "client/provider_error.h"
#include "engine/common/ascii.h"

namespace client {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (engine::LowerAsciiChar(a[i]) != engine::LowerAsciiChar(b[i])) return false;
  }
  return true;
}

ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString cs;
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view pair = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (TrimBlanks(pair).empty()) continue;
    size_t eq = pair.find('=');
    if (eq == std::string_view::npos) throw errors::MalformedConnectionString();
    std::string_view key = TrimBlanks(pair.substr(0, eq));
    if (key.empty()) throw errors::MalformedConnectionString();
    std::string value(pair.substr(eq + 1));
    bool replaced = false;
    for (auto& [k, v] : cs.pairs_) {
      if (EqualsNoCase(k, key)) {
        v = value;
        replaced = true;
      }
    }
    if (!replaced) cs.pairs_.emplace_back(std::string(key), std::move(value));
  }
  return cs;
}

std::optional<std::string> ConnectionString::Get(std::string_view key) const {
  for (const auto& [k, v] : pairs_) {
    if (EqualsNoCase(k, key)) return v;
  }
  return std::nullopt;
}

std::string ConnectionString::GetOr(std::string_view key, std::string_view fallback) const {
  std::optional<std::string> v = Get(key);
  return v ? *v : std::string(fallback);
}

}  // namespace client
