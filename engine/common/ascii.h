// ASCII letter case: keywords, names, host and instance names compare in any letter case. Only
// the letters A-Z and a-z change; every other byte (UTF-8 sequences included) stays as it is, so
// the result never depends on the process's locale.
//
// Thread safety: pure functions.
#pragma once

#include <string>
#include <string_view>

namespace engine {

constexpr char UpperAsciiChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char LowerAsciiChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = UpperAsciiChar(c);
  return out;
}

inline std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAsciiChar(c);
  return out;
}

}  // namespace engine
