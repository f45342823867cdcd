/*
 * Reads connection strings into an ordered list of key and value pairs, looks keys up without
 * regard to letter case, and writes single values back in a form the parser accepts. Parse
 * consumes its text from the front, one pair per turn, and hands a quoted value to ReadQuoted,
 * which advances the same view past the pair's end.
 */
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

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Reads a quoted value at the start of `text` (its first character is the quote), up to and
// including the ';' that ends the pair. Throws MalformedConnectionString when it is not closed or
// more than blanks follow it.
std::string ReadQuoted(std::string_view& text) {
  // Works on the caller's view and leaves it at the next pair. For "a;""b" ;k=v the doubled quote
  // gives one quote character, the value is a;"b, and k=v remains.
  char quote = text.front();
  std::string value;
  size_t i = 1;
  for (;;) {
    if (i >= text.size()) throw errors::MalformedConnectionString();
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        value += quote;
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    value += text[i++];
  }
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] != ';') throw errors::MalformedConnectionString();
  text = i < text.size() ? text.substr(i + 1) : std::string_view();
  return value;
}

}  // namespace

ConnectionString ConnectionString::Parse(std::string_view text) {
  ConnectionString cs;
  while (!text.empty()) {
    size_t end = text.find(';');
    size_t eq = text.find('=');
    std::string_view pair = text.substr(0, end);
    if (TrimBlanks(pair).empty()) {
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      continue;
    }
    // When no ';' is left, end is npos and eq > end cannot hold, so the last pair needs no
    // terminator. In "a;b=1" eq is 3 and end is 1: the first '=' belongs to a later pair, so "a"
    // is refused.
    if (eq == std::string_view::npos || eq > end) throw errors::MalformedConnectionString();
    std::string_view key = TrimBlanks(text.substr(0, eq));
    if (key.empty()) throw errors::MalformedConnectionString();
    std::string_view rest = text.substr(eq + 1);
    size_t lead = 0;
    while (lead < rest.size() && IsBlank(rest[lead])) ++lead;
    std::string value;
    // The end of the value is found afresh from here, because a quoted value may contain the ';'
    // found above. Leading blanks are dropped only before a quote; an unquoted "k= x" keeps the
    // value " x".
    if (lead < rest.size() && (rest[lead] == '"' || rest[lead] == '\'')) {
      rest.remove_prefix(lead);
      value = ReadQuoted(rest);
      text = rest;
    } else {
      size_t stop = rest.find(';');
      value = std::string(rest.substr(0, stop));
      text = stop == std::string_view::npos ? std::string_view() : rest.substr(stop + 1);
    }
    bool replaced = false;
    // A repeated key takes the new value but keeps its first spelling and position, so the list
    // holds one entry per key and Get can stop at the first match.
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

std::string QuotedValue(std::string_view value) {
  // The empty test must come before front() and back(), which are undefined on an empty view.
  bool plain = value.find_first_of(";\"'") == std::string_view::npos &&
               (value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
  if (plain) return std::string(value);
  // A value with both kinds of quote goes in single quotes with only those doubled: a"b'c becomes
  // 'a"b''c'.
  char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
  std::string out(1, quote);
  for (char c : value) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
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
