// INSERT [INTO] t [(cols)] [OUTPUT ...] VALUES (...), (...) | query | EXEC ... | DEFAULT VALUES.
#include "engine/parser/parser_impl.h"

namespace engine::parser {

ast::StmtPtr Parser::ParseInsert() {
  auto s = std::make_unique<ast::InsertStmt>();
  ExpectWord("INSERT");
  AcceptWord("INTO");
  s->table = ParseObjectName();
  if (IsOp("(") && !StartsQuery()) s->columns = ParseIdentifierList();
  s->output = ParseOutputClauses();
  if (AcceptWord("VALUES")) {
    do {
      ExpectOp("(");
      std::vector<ast::ExprPtr> row;
      row.reserve(s->columns.empty() ? 8 : s->columns.size());
      do {
        if (AcceptWord("DEFAULT")) {
          row.emplace_back();
        } else {
          row.push_back(ParseExpr());
        }
      } while (AcceptOp(","));
      ExpectOp(")");
      s->values.push_back(std::move(row));
    } while (AcceptOp(","));
  } else if (IsWord("DEFAULT") && IsWord("VALUES", 1)) {
    Next();
    Next();
    s->default_values = true;
  } else if (IsWord("EXEC") || IsWord("EXECUTE")) {
    const Token& first = Peek();
    s->exec = ParseExec(true);
    s->exec->line = first.line;
    s->exec->source = std::string(Text().substr(first.offset, LastEnd() - first.offset));
  } else if (StartsQuery()) {
    s->select = ParseQuery();
    s->max_recursion = ParseOptionClause();
  } else {
    Fail();
  }
  return s;
}

}  // namespace engine::parser
