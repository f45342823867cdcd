// Window functions: the OVER clause after a function call (PARTITION BY, ORDER BY, ROWS or RANGE
// frame).
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// One frame bound: UNBOUNDED PRECEDING|FOLLOWING, CURRENT ROW, n PRECEDING|FOLLOWING.
ast::WindowBound ParseBound(Parser& p) {
  ast::WindowBound b;
  if (p.AcceptWord("UNBOUNDED")) {
    if (p.AcceptWord("PRECEDING")) {
      b.kind = ast::WindowBound::Kind::kUnboundedPreceding;
    } else {
      p.ExpectWord("FOLLOWING");
      b.kind = ast::WindowBound::Kind::kUnboundedFollowing;
    }
    return b;
  }
  if (p.AcceptWord("CURRENT")) {
    p.ExpectWord("ROW");
    b.kind = ast::WindowBound::Kind::kCurrentRow;
    return b;
  }
  const Token& n = p.Peek();
  if (n.kind != TokenKind::kNumber) p.Fail();
  for (char c : n.text) {
    if (c < '0' || c > '9') p.Fail();
  }
  b.offset = std::string(p.Next().text);
  if (p.AcceptWord("PRECEDING")) {
    b.kind = ast::WindowBound::Kind::kPreceding;
  } else {
    p.ExpectWord("FOLLOWING");
    b.kind = ast::WindowBound::Kind::kFollowing;
  }
  return b;
}

}  // namespace

std::unique_ptr<ast::WindowSpec> Parser::ParseOverClause() {
  ExpectWord("OVER");
  ExpectOp("(");
  auto w = std::make_unique<ast::WindowSpec>();
  if (IsWord("PARTITION") && IsWord("BY", 1)) {
    Next();
    Next();
    do w->partition_by.push_back(ParseExpr());
    while (AcceptOp(","));
  }
  if (IsWord("ORDER") && IsWord("BY", 1)) {
    Next();
    Next();
    w->order_by = ParseOrderItems();
  }
  if (IsWord("ROWS") || IsWord("RANGE")) {
    ast::WindowFrame f;
    f.rows = Next().Upper() == "ROWS";
    if (AcceptWord("BETWEEN")) {
      f.start = ParseBound(*this);
      ExpectWord("AND");
      f.end = ParseBound(*this);
    } else {
      f.start = ParseBound(*this);
      f.end.kind = ast::WindowBound::Kind::kCurrentRow;
    }
    w->frame = std::move(f);
  }
  ExpectOp(")");
  return w;
}

}  // namespace engine::parser
