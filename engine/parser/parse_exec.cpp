// EXEC/EXECUTE [@ret =] proc [@p =] value [OUTPUT], ...; EXEC (@sql + '...').
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

bool StartsExecValue(const Parser& p) {
  const Token& t = p.Peek();
  switch (t.kind) {
    case TokenKind::kVariable:
    case TokenKind::kNumber:
    case TokenKind::kMoney:
    case TokenKind::kString:
    case TokenKind::kUnicodeString:
    case TokenKind::kBinary:
    case TokenKind::kQuotedIdentifier:
      return true;
    case TokenKind::kOperator:
      return t.text == "-" || t.text == "+";
    case TokenKind::kWord:
      return t.Is("DEFAULT") || t.Is("NULL") || (!t.reserved && !t.Is("THROW"));
    case TokenKind::kEnd:
      return false;
  }
  return false;
}

// A procedure argument: a constant, a variable, DEFAULT (null) or a bare name, which SQL Server
// takes as a string.
ast::ExprPtr ParseExecValue(Parser& p) {
  const Token& t = p.Peek();
  if (p.AcceptWord("DEFAULT")) return nullptr;
  if (p.IsOp("-") || p.IsOp("+")) {
    auto u = std::make_unique<ast::UnaryExpr>();
    u->line = t.line;
    u->op = p.Next().text == "-" ? ast::UnaryOp::kMinus : ast::UnaryOp::kPlus;
    if (p.Peek().kind != TokenKind::kNumber && p.Peek().kind != TokenKind::kMoney) p.Fail();
    u->operand = p.ParsePrimary();
    return u;
  }
  if (p.IsIdentifier()) {
    auto l = std::make_unique<ast::Literal>();
    l->line = t.line;
    l->type = ast::Literal::Type::kString;
    l->text = p.Next().value;
    return l;
  }
  if (t.kind == TokenKind::kWord && !t.Is("NULL")) p.Fail();
  return p.ParsePrimary();
}

}  // namespace

ast::StmtPtr Parser::ParseExec(bool keyword_written) {
  auto s = std::make_unique<ast::ExecStmt>();
  if (keyword_written) Next();
  if (AcceptOp("(")) {
    do {
      const TokenKind k = Peek().kind;
      if (k != TokenKind::kString && k != TokenKind::kUnicodeString && k != TokenKind::kVariable)
        Fail();
      s->dynamic_sql.push_back(ParsePrimary());
    } while (AcceptOp("+"));
    ExpectOp(")");
    return s;
  }
  if (Peek().kind == TokenKind::kVariable && IsOp("=", 1)) {
    s->return_variable = Next().text;
    Next();
  }
  if (Peek().kind == TokenKind::kVariable) {
    s->procedure_variable = Next().text;
  } else {
    s->procedure = ParseObjectName();
  }
  if (!StartsExecValue(*this)) return s;
  do {
    ast::ExecArg arg;
    if (Peek().kind == TokenKind::kVariable && IsOp("=", 1)) {
      arg.name = Next().text;
      Next();
    }
    arg.value = ParseExecValue(*this);
    if (AcceptWord("OUTPUT") || AcceptWord("OUT")) {
      if (!arg.value || arg.value->kind() != ast::ExprKind::kVariable) Fail();
      arg.output = true;
    }
    s->args.push_back(std::move(arg));
  } while (AcceptOp(","));
  return s;
}

}  // namespace engine::parser
