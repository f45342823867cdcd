// Holds the rule that every error the engine raises is built by a named factory: fails when an
// SqlError is constructed from a number anywhere in the engine's sources outside the factory
// files (`*_errors.cpp`, `*_errors.h`), and prints each offending line as file:line: text.
//
// Usage: raw_error_scan <engine source folder>
// Before scanning, the matcher is checked against known lines, so a matcher that stopped seeing
// raw numbers cannot pass the scan by finding nothing.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// SqlError, an optional variable name, then `(` or `{` and a digit; the number may stand on the
// next line. Names that merely end in SqlError (ExpectSqlError) do not count.
const std::regex& RawNumber() {
  static const std::regex re(R"((^|[^A-Za-z0-9_])SqlError\s*([A-Za-z_]\w*\s*)?[({]\s*[0-9])");
  return re;
}

// Whether a raw-number construction starts on `line` (`next` is the line after it).
bool StartsRawError(const std::string& line, const std::string& next) {
  const std::string joined = line + "\n" + next;
  for (std::sregex_iterator it(joined.begin(), joined.end(), RawNumber()), end; it != end; ++it) {
    if (static_cast<std::size_t>(it->position(0)) < line.size()) return true;
  }
  return false;
}

bool IsFactoryFile(const fs::path& p) {
  const std::string name = p.filename().string();
  return name.ends_with("_errors.cpp") || name.ends_with("_errors.h");
}

// Cases the matcher must get right. The literals are split so that this file does not match.
bool MatcherWorks() {
  struct Case {
    std::string line, next;
    bool raw;
  };
  const std::vector<Case> cases = {
      {"throw SqlError"
       "(208, 16, 1, \"x\");",
       "", true},
      {"  SqlError e"
       "(3013, 16, 1, \"x\");",
       "", true},
      {"return SqlError"
       "{8134, 16, 1, \"x\"};",
       "", true},
      {"    throw SqlError"
       "(",
       "        8159, 16, 1,", true},
      {"x = f(SqlError"
       "( 1, 2, 3, \"\"));",
       "", true},
      {"throw errors::InvalidObjectName(name);", "", false},
      {"SqlError e = errors::TypeNotFound(n);", "", false},
      {"return SqlError(number, severity, state, std::move(message));", "", false},
      {"} catch (const SqlError& e) {", "", false},
      {"ExpectSqlError([] { Negate(v); }, 8115, text);", "", false},
      {"  ExpectSqlError(", "      8115,", false},
      {"SqlError Batch(SqlError e) {", "  e.set_aborts_batch(true);", false},
  };
  bool ok = true;
  for (const Case& c : cases) {
    if (StartsRawError(c.line, c.next) != c.raw) {
      std::cerr << "matcher wrong on: " << c.line << " | " << c.next << "\n";
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: raw_error_scan <engine source folder>\n";
    return 2;
  }
  if (!MatcherWorks()) return 1;
  const fs::path root = argv[1];
  if (!fs::is_directory(root)) {
    std::cerr << "not a folder: " << root << "\n";
    return 2;
  }
  int files = 0, found = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& p = entry.path();
    if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
    const std::string relative = p.lexically_relative(root).generic_string();
    if (IsFactoryFile(p)) continue;
    ++files;
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!StartsRawError(lines[i], i + 1 < lines.size() ? lines[i + 1] : "")) continue;
      std::cout << relative << ":" << i + 1 << ": " << lines[i] << "\n";
      ++found;
    }
  }
  if (files == 0) {
    std::cerr << "no sources under " << root << "\n";
    return 1;
  }
  if (found > 0) {
    std::cout << found
              << " error(s) built from a raw number: add a factory to the stage's *_errors.h and "
                 "raise it through errors::\n";
    return 1;
  }
  return 0;
}
