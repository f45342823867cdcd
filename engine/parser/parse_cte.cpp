// WITH common table expressions: the clause itself, the statements it may open (SELECT, INSERT,
// UPDATE, DELETE, MERGE) and a query that may carry one (a view's, a cursor's, an inline
// function's); and the statement's OPTION (MAXRECURSION n).
#include "engine/parser/parse_errors.h"
#include "engine/parser/parser_impl.h"

namespace engine::parser {

std::unique_ptr<ast::WithClause> Parser::ParseWithClause() {
  auto w = std::make_unique<ast::WithClause>();
  ExpectWord("WITH");
  do {
    ast::CommonTableExpr cte;
    cte.name = ParseIdentifier();
    if (IsOp("(")) cte.columns = ParseIdentifierList();
    ExpectWord("AS");
    ExpectOp("(");
    if (!StartsQuery()) Fail();
    cte.query = ParseQuery();
    ExpectOp(")");
    w->ctes.push_back(std::move(cte));
  } while (AcceptOp(","));
  return w;
}

std::unique_ptr<ast::QueryExpr> Parser::ParseQueryWithCtes() {
  if (!IsWord("WITH")) return ParseQuery();
  std::unique_ptr<ast::WithClause> with = ParseWithClause();
  if (!StartsQuery()) Fail();
  std::unique_ptr<ast::QueryExpr> q = ParseQuery();
  q->with = std::move(with);
  return q;
}

ast::StmtPtr Parser::ParseWith() {
  // WITH follows a statement that was not ended by ';': SQL Server cannot tell it from a clause of
  // that statement.
  if (Position() == unterminated_end_)
    throw errors::WithNeedsTerminatedStatement(Peek().text, Peek().line);
  std::unique_ptr<ast::WithClause> with = ParseWithClause();
  if (StartsQuery()) {
    ast::StmtPtr s = ParseSelect();
    s->As<ast::SelectStmt>().query->with = std::move(with);
    return s;
  }
  if (IsWord("INSERT")) {
    ast::StmtPtr s = ParseInsert();
    s->As<ast::InsertStmt>().with = std::move(with);
    return s;
  }
  if (IsWord("UPDATE")) {
    ast::StmtPtr s = ParseUpdate();
    s->As<ast::UpdateStmt>().with = std::move(with);
    return s;
  }
  if (IsWord("DELETE")) {
    ast::StmtPtr s = ParseDelete();
    s->As<ast::DeleteStmt>().with = std::move(with);
    return s;
  }
  if (IsWord("MERGE")) {
    ast::StmtPtr s = ParseMerge();
    s->As<ast::MergeStmt>().with = std::move(with);
    return s;
  }
  Fail();
}

std::optional<int> Parser::ParseOptionClause() {
  if (!IsWord("OPTION") || !IsOp("(", 1)) return std::nullopt;
  Next();
  Next();
  ExpectWord("MAXRECURSION");
  const Token& n = Peek();
  if (n.kind != TokenKind::kNumber || n.text.find_first_not_of("0123456789") != std::string::npos ||
      n.text.size() > 5) {
    Fail();
  }
  const int value = std::stoi(std::string(n.text));
  // MAXRECURSION takes 0 (no limit) to 32767.
  if (value > 32767) Fail();
  Next();
  ExpectOp(")");
  return value;
}

}  // namespace engine::parser
