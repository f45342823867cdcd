// Named parameters: the `:name` markers of a statement text, rewritten into the server's own
// parameter form ("@name"), or into ODBC's positional markers ("?"), so that their values travel
// bound beside the text, never inside it.
//
// The scanner passes over string literals ('...', with '' inside), quoted names ("..."),
// bracketed names ([...], with ]] inside), line comments (-- to the end of the line) and block
// comments (/* ... */, nested as the server nests them): a colon inside any of them is text. A
// doubled colon ("::") is text too, and so is a colon not followed by a letter or '_'.
//
// Thread safety: plain functions and value types.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace client {

// A value bound to a parameter: NULL, an integer, a float or a (UTF-8, Unicode) text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;

struct NamedValue {
  std::string name;  // without the colon: "p1"
  Value value;
};

// How a rewritten marker is written.
enum class Markers {
  kNamed,       // "@name"
  kPositional,  // "?"
};

struct RewrittenText {
  std::string text;                // the statement with each ":name" written "@name" or "?"
  std::vector<std::string> names;  // the names found, each once, in order of first use
  std::vector<std::string> uses;   // the name of every marker, in order of appearance
};

RewrittenText RewriteParameters(std::string_view text, Markers markers = Markers::kNamed);

}  // namespace client
