// Control of flow and the procedural statements: DECLARE @v, SET @v, IF/ELSE, WHILE,
// BEGIN...END, BEGIN TRY/CATCH, transactions, PRINT, RETURN, RAISERROR, THROW.
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// The statement an IF, ELSE or WHILE governs: one statement, never a bare ';'.
ast::StmtPtr ParseBody(Parser& p) {
  if (p.IsOp(";") || p.AtEnd()) p.Fail();
  return p.ParseStatement(false);
}

// An optional transaction or savepoint name: a name or a @variable.
std::string ParseTransactionName(Parser& p) {
  if (p.Peek().kind == TokenKind::kVariable) return std::string(p.Next().text);
  if (p.IsIdentifier()) return p.ParseIdentifier();
  return "";
}

}  // namespace

ast::StmtPtr Parser::ParseDeclare() {
  auto s = std::make_unique<ast::DeclareStmt>();
  ExpectWord("DECLARE");
  do {
    ast::VariableDecl v;
    if (Peek().kind != TokenKind::kVariable) Fail();
    v.name = Next().text;
    AcceptWord("AS");
    if (AcceptWord("CURSOR")) {
      v.is_cursor = true;
    } else if (AcceptWord("TABLE")) {
      v.is_table = true;
      ParseTableElements(v.table_columns, v.table_constraints);
    } else {
      v.type = ParseType();
      if (AcceptOp("=")) v.init = ParseExpr();
    }
    s->vars.push_back(std::move(v));
  } while (AcceptOp(","));
  return s;
}

ast::StmtPtr Parser::ParseSet() {
  auto s = std::make_unique<ast::SetVariableStmt>();
  ExpectWord("SET");
  s->name = Next().text;
  if ((s->compound = CompoundAssignment(Peek()))) {
    Next();
  } else {
    ExpectOp("=");
  }
  if (!s->compound && AcceptWord("CURSOR")) {
    auto def = std::make_unique<ast::DeclareCursorStmt>();
    ParseCursorDefinition(*def);
    s->cursor = std::move(def);
    return s;
  }
  s->value = ParseExpr();
  return s;
}

ast::StmtPtr Parser::ParseIf() {
  auto s = std::make_unique<ast::IfStmt>();
  ExpectWord("IF");
  s->condition = ParseExpr();
  s->then_stmt = ParseBody(*this);
  if (AcceptWord("ELSE")) s->else_stmt = ParseBody(*this);
  return s;
}

ast::StmtPtr Parser::ParseWhile() {
  auto s = std::make_unique<ast::WhileStmt>();
  ExpectWord("WHILE");
  s->condition = ParseExpr();
  s->body = ParseBody(*this);
  return s;
}

ast::StmtPtr Parser::ParseBegin() {
  ExpectWord("BEGIN");
  if (IsWord("TRAN") || IsWord("TRANSACTION") || IsWord("DISTRIBUTED")) {
    auto s = std::make_unique<ast::TransactionStmt>();
    s->op = ast::TransactionOp::kBegin;
    if (AcceptWord("DISTRIBUTED")) {
      if (!AcceptWord("TRAN")) ExpectWord("TRANSACTION");
    } else {
      Next();
    }
    s->name = ParseTransactionName(*this);
    if (!s->name.empty() && IsWord("WITH") && IsWord("MARK", 1)) {
      Next();
      Next();
      if (Peek().kind == TokenKind::kString || Peek().kind == TokenKind::kUnicodeString) Next();
    }
    return s;
  }
  if (AcceptWord("TRY")) {
    auto s = std::make_unique<ast::TryCatchStmt>();
    s->try_body = ParseStatementList({"END"});
    if (s->try_body.empty()) Fail();
    ExpectWord("END");
    ExpectWord("TRY");
    ExpectWord("BEGIN");
    ExpectWord("CATCH");
    s->catch_body = ParseStatementList({"END"});
    ExpectWord("END");
    ExpectWord("CATCH");
    return s;
  }
  auto s = std::make_unique<ast::BlockStmt>();
  s->body = ParseStatementList({"END"});
  if (s->body.empty()) Fail();
  ExpectWord("END");
  return s;
}

ast::StmtPtr Parser::ParseCommitRollbackSave() {
  auto s = std::make_unique<ast::TransactionStmt>();
  const std::string w = Next().Upper();
  s->op = w == "COMMIT"
              ? ast::TransactionOp::kCommit
              : (w == "ROLLBACK" ? ast::TransactionOp::kRollback : ast::TransactionOp::kSave);
  if (s->op == ast::TransactionOp::kSave) {
    if (!AcceptWord("TRAN")) ExpectWord("TRANSACTION");
    s->name = ParseTransactionName(*this);
    if (s->name.empty()) Fail();
    return s;
  }
  if (AcceptWord("TRAN") || AcceptWord("TRANSACTION")) {
    s->name = ParseTransactionName(*this);
  } else {
    AcceptWord("WORK");
  }
  return s;
}

ast::StmtPtr Parser::ParsePrint() {
  auto s = std::make_unique<ast::PrintStmt>();
  ExpectWord("PRINT");
  s->value = ParseExpr();
  return s;
}

ast::StmtPtr Parser::ParseReturn() {
  auto s = std::make_unique<ast::ReturnStmt>();
  ExpectWord("RETURN");
  if (StartsExpression()) s->value = ParseExpr();
  return s;
}

ast::StmtPtr Parser::ParseRaiserror() {
  auto s = std::make_unique<ast::RaiserrorStmt>();
  ExpectWord("RAISERROR");
  ExpectOp("(");
  do s->args.push_back(ParseExpr());
  while (AcceptOp(","));
  ExpectOp(")");
  if (AcceptWord("WITH")) {
    do {
      if (!IsWord("NOWAIT") && !IsWord("LOG") && !IsWord("SETERROR")) Fail();
      s->options.push_back(Next().Upper());
    } while (AcceptOp(","));
  }
  return s;
}

ast::StmtPtr Parser::ParseThrow() {
  auto s = std::make_unique<ast::ThrowStmt>();
  ExpectWord("THROW");
  const TokenKind k = Peek().kind;
  if (k == TokenKind::kNumber || k == TokenKind::kVariable || k == TokenKind::kString ||
      k == TokenKind::kUnicodeString || IsOp("-") || IsOp("+") || IsOp("(")) {
    do s->args.push_back(ParseExpr());
    while (AcceptOp(","));
    if (s->args.size() != 3) Fail();
  }
  return s;
}

}  // namespace engine::parser
