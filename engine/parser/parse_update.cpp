// UPDATE [TOP (n)] t SET col = x, @v = x, @v = col = x, t.col += x [OUTPUT ...] [FROM ...]
// [WHERE ... | WHERE CURRENT OF cursor].
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// The length in tokens of "a.b.c" starting `ahead` tokens on, or 0 when no name starts there.
std::size_t NameLength(const Parser& p, std::size_t ahead) {
  if (!p.IsIdentifier(ahead)) return 0;
  std::size_t n = 1;
  while (p.IsOp(".", ahead + n) && p.IsIdentifier(ahead + n + 1)) n += 2;
  return n;
}

std::vector<std::string> ParseColumnParts(Parser& p) {
  std::vector<std::string> parts;
  parts.push_back(p.ParseIdentifier());
  while (p.AcceptOp(".")) parts.push_back(p.ParseIdentifier());
  return parts;
}

}  // namespace

// One assignment of a SET list; shared with MERGE's UPDATE.
ast::SetClause ParseSetClause(Parser& p) {
  ast::SetClause c;
  if (p.Peek().kind == TokenKind::kVariable) {
    c.variable = p.Next().text;
    if ((c.compound = CompoundAssignment(p.Peek()))) {
      p.Next();
      c.value = p.ParseExpr();
      return c;
    }
    p.ExpectOp("=");
    // @v = col = expr assigns both.
    const std::size_t n = NameLength(p, 0);
    if (n > 0 && p.IsOp("=", n)) {
      c.column = ParseColumnParts(p);
      p.Next();
    }
  } else {
    c.column = ParseColumnParts(p);
    if ((c.compound = CompoundAssignment(p.Peek()))) {
      p.Next();
    } else {
      p.ExpectOp("=");
    }
  }
  if (!p.AcceptWord("DEFAULT")) c.value = p.ParseExpr();
  if (!c.value && !c.variable.empty()) p.Fail();
  return c;
}

// WHERE CURRENT OF [GLOBAL] cursor, or WHERE condition; shared with DELETE.
void ParseWhereClause(Parser& p, ast::ExprPtr& where, std::string& current_of) {
  if (!p.AcceptWord("WHERE")) return;
  if (p.IsWord("CURRENT") && p.IsWord("OF", 1)) {
    p.Next();
    p.Next();
    if (p.IsWord("GLOBAL")) p.Next();
    if (p.Peek().kind == TokenKind::kVariable) {
      current_of = p.Next().text;
    } else {
      current_of = p.ParseIdentifier();
    }
    return;
  }
  where = p.ParseExpr();
}

ast::StmtPtr Parser::ParseUpdate() {
  auto s = std::make_unique<ast::UpdateStmt>();
  ExpectWord("UPDATE");
  if (AcceptWord("TOP")) s->top = ParseTop();
  s->target = ParseObjectName();
  ExpectWord("SET");
  do s->sets.push_back(ParseSetClause(*this));
  while (AcceptOp(","));
  s->output = ParseOutputClauses();
  if (AcceptWord("FROM")) s->from = ParseFromList();
  ParseWhereClause(*this, s->where, s->current_of);
  s->max_recursion = ParseOptionClause();
  return s;
}

}  // namespace engine::parser
