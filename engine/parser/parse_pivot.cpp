// PIVOT and UNPIVOT after a table source in FROM.
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// ( [v1], [v2], ... ): the names of an IN list.
std::vector<std::string> InNames(Parser& p) {
  p.ExpectWord("IN");
  return p.ParseIdentifierList();
}

std::string Alias(Parser& p) {
  p.AcceptWord("AS");
  return p.ParseIdentifier();
}

ast::TableRefPtr Pivot(Parser& p, ast::TableRefPtr source) {
  auto r = std::make_unique<ast::PivotRef>();
  r->line = p.Next().line;
  r->source = std::move(source);
  p.ExpectOp("(");
  const Token& start = p.Peek();
  r->aggregate = p.ParsePrimary();
  if (r->aggregate->kind() != ast::ExprKind::kFunction) p.FailAt(start);
  p.ExpectWord("FOR");
  do r->pivot_column.push_back(p.ParseIdentifier());
  while (p.AcceptOp("."));
  r->values = InNames(p);
  p.ExpectOp(")");
  r->alias = Alias(p);
  return r;
}

ast::TableRefPtr Unpivot(Parser& p, ast::TableRefPtr source) {
  auto r = std::make_unique<ast::UnpivotRef>();
  r->line = p.Next().line;
  r->source = std::move(source);
  p.ExpectOp("(");
  r->value_column = p.ParseIdentifier();
  p.ExpectWord("FOR");
  r->name_column = p.ParseIdentifier();
  r->columns = InNames(p);
  p.ExpectOp(")");
  r->alias = Alias(p);
  return r;
}

}  // namespace

ast::TableRefPtr Parser::ParseTableOperators(ast::TableRefPtr source) {
  while (true) {
    if (IsWord("PIVOT")) {
      source = Pivot(*this, std::move(source));
    } else if (IsWord("UNPIVOT")) {
      source = Unpivot(*this, std::move(source));
    } else {
      return source;
    }
  }
}

}  // namespace engine::parser
