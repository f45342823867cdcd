// OUTPUT select-list [INTO @table_variable | table [(columns)]] [OUTPUT select-list]: the OUTPUT
// clauses of INSERT, UPDATE and DELETE.
#include "engine/parser/parser_impl.h"

namespace engine::parser {

std::vector<ast::OutputClause> Parser::ParseOutputClauses() {
  std::vector<ast::OutputClause> out;
  while (IsWord("OUTPUT")) {
    // After a clause without INTO nothing more may follow.
    if (!out.empty() && out.back().into.empty()) Fail();
    Next();
    ast::OutputClause c;
    do c.items.push_back(ParseSelectItem());
    while (AcceptOp(","));
    if (AcceptWord("INTO")) {
      c.into = ParseObjectName();
      if (IsOp("(")) c.into_columns = ParseIdentifierList();
    }
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace engine::parser
