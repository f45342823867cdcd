// DELETE [TOP (n)] [FROM] t [OUTPUT ...] [FROM ...] [WHERE ... | WHERE CURRENT OF cursor].
#include "engine/parser/parser_impl.h"

namespace engine::parser {

ast::StmtPtr Parser::ParseDelete() {
  auto s = std::make_unique<ast::DeleteStmt>();
  ExpectWord("DELETE");
  if (AcceptWord("TOP")) s->top = ParseTop();
  AcceptWord("FROM");
  s->target = ParseObjectName();
  s->output = ParseOutputClauses();
  if (AcceptWord("FROM")) s->from = ParseFromList();
  ParseWhereClause(*this, s->where, s->current_of);
  s->max_recursion = ParseOptionClause();
  return s;
}

}  // namespace engine::parser
