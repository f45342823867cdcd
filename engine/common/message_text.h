// How the server's tools print what a batch says besides its rows: a message's heading line and
// a row count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// "Msg 208, Level 16, State 1, Procedure p, Line 3" (no Procedure part when `procedure` is
// empty); the message's text goes on the next line.
inline std::string MessageHeading(int number, int level, int state, std::string_view procedure,
                                  int line) {
  std::string out = "Msg " + std::to_string(number) + ", Level " + std::to_string(level) +
                    ", State " + std::to_string(state);
  if (!procedure.empty()) out += ", Procedure " + std::string(procedure);
  return out + ", Line " + std::to_string(line);
}

// "(1 row affected)", "(5 rows affected)".
inline std::string RowsAffectedText(int64_t rows) {
  return "(" + std::to_string(rows) + (rows == 1 ? " row affected)" : " rows affected)");
}

}  // namespace engine
