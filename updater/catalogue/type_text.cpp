#include "updater/catalogue/type_text.h"

#include <optional>
#include <vector>

#include "engine/common/ascii.h"
#include "engine/common/error.h"
#include "engine/types/value.h"

namespace updater::catalogue {
namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The constraint words after the type, as one upper-case word list; empty when they are fine.
std::string ConstraintFault(std::string_view rest) {
  std::vector<std::string> words;
  while (!(rest = Trim(rest)).empty()) {
    size_t end = rest.find(' ');
    words.push_back(engine::UpperAscii(rest.substr(0, end)));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  for (size_t i = 0; i < words.size(); ++i) {
    const bool has_next = i + 1 < words.size();
    if (words[i] == "PRIMARY" && has_next && words[i + 1] == "KEY") {
      ++i;
    } else if (words[i] == "NOT" && has_next && words[i + 1] == "NULL") {
      ++i;
    } else if (words[i] != "NULL" && words[i] != "UNIQUE") {
      return "unexpected '" + words[i] + "' after the type";
    }
  }
  return "";
}

}  // namespace

std::string TypeTextFault(std::string_view type) {
  size_t i = 0;
  while (i < type.size() && IsNameChar(type[i])) ++i;
  if (i == 0) return "type '" + std::string(type) + "' does not begin with a type name";
  const std::string_view name = type.substr(0, i);
  std::vector<std::string> args;
  std::string_view rest = Trim(type.substr(i));
  if (!rest.empty() && rest.front() == '(') {
    const size_t close = rest.find(')');
    if (close == std::string_view::npos) return "type '" + std::string(type) + "' lacks its ')'";
    std::string_view inside = rest.substr(1, close - 1);
    while (true) {
      const size_t comma = inside.find(',');
      args.emplace_back(Trim(inside.substr(0, comma)));
      if (args.back().empty()) return "type '" + std::string(type) + "' has an empty argument";
      if (comma == std::string_view::npos) break;
      inside.remove_prefix(comma + 1);
    }
    rest = rest.substr(close + 1);
  }
  std::optional<engine::SqlType> parsed;
  try {
    parsed = engine::SqlType::FromName(name, args);
  } catch (const engine::SqlError& e) {
    return "type '" + std::string(type) + "': " + e.message();
  }
  if (!parsed) return "unknown type '" + std::string(name) + "'";
  std::string fault = ConstraintFault(rest);
  if (!fault.empty()) return "type '" + std::string(type) + "': " + fault;
  return "";
}

}  // namespace updater::catalogue
