// Helpers the ToString() implementations share: quoting of names and strings, joining lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/parser/ast.h"

namespace engine::ast::print {

// A name as written back: bare when it reads back as the same name, otherwise in brackets.
std::string Quote(std::string_view name);
// A name in brackets, ']' doubled.
std::string Bracket(std::string_view name);
// A @variable as is, any other name quoted.
std::string NameOrVariable(std::string_view name);
// A string literal: 'text' with quotes doubled.
std::string StringLiteral(std::string_view text);
std::string BinaryOpText(BinaryOp op);

template <class T, class F>
std::string Join(const std::vector<T>& items, std::string_view sep, F&& f) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += sep;
    out += f(items[i]);
  }
  return out;
}

inline std::string JoinQuoted(const std::vector<std::string>& names) {
  return Join(names, ", ", [](const std::string& n) { return Quote(n); });
}

// Statements one per line, each ended by ';'.
std::string StatementLines(const std::vector<StmtPtr>& body);
// A procedure's or trigger's body, which runs to the end of the batch: like StatementLines but
// without the last ';', which the batch's own terminator supplies.
std::string BodyToBatchEnd(const std::vector<StmtPtr>& body);

}  // namespace engine::ast::print
