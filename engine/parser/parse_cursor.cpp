// Cursors: DECLARE c CURSOR ... FOR query, OPEN, CLOSE, DEALLOCATE, FETCH.
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// A cursor: a name or a @variable holding one.
std::string ParseCursorName(Parser& p) {
  if (p.Peek().kind == TokenKind::kVariable) return std::string(p.Next().text);
  return p.ParseIdentifier();
}

// GLOBAL before a cursor name (GLOBAL is itself a valid cursor name).
bool AcceptGlobal(Parser& p) {
  if (p.IsWord("GLOBAL") && (p.IsIdentifier(1) || p.Peek(1).kind == TokenKind::kVariable)) {
    p.Next();
    return true;
  }
  return false;
}

}  // namespace

ast::StmtPtr Parser::ParseDeclareCursor() {
  auto s = std::make_unique<ast::DeclareCursorStmt>();
  ExpectWord("DECLARE");
  s->name = ParseIdentifier();
  while (IsWord("INSENSITIVE") || IsWord("SCROLL")) s->options.push_back(Next().Upper());
  ExpectWord("CURSOR");
  ParseCursorDefinition(*s);
  return s;
}

void Parser::ParseCursorDefinition(ast::DeclareCursorStmt& def) {
  ast::DeclareCursorStmt* s = &def;
  while (!IsWord("FOR")) {
    const Token& t = Peek();
    if (t.kind != TokenKind::kWord || t.reserved) Fail();
    if (t.Is("LOCAL") || t.Is("GLOBAL")) {
      s->local = t.Is("LOCAL");
    } else {
      s->options.push_back(t.Upper());
    }
    Next();
  }
  ExpectWord("FOR");
  s->query = ParseQueryWithCtes();
  if (IsWord("FOR") && IsWord("UPDATE", 1)) {
    Next();
    Next();
    s->for_update = true;
    if (AcceptWord("OF")) {
      do s->update_columns.push_back(ParseIdentifier());
      while (AcceptOp(","));
    }
  } else if (IsWord("FOR") && IsWord("READ", 1)) {
    Next();
    Next();
    ExpectWord("ONLY");
    s->options.push_back("READ_ONLY");
  }
}

ast::StmtPtr Parser::ParseCursorOp() {
  auto s = std::make_unique<ast::CursorOpStmt>();
  const std::string w = Next().Upper();
  s->op = w == "OPEN" ? ast::CursorOp::kOpen
                      : (w == "CLOSE" ? ast::CursorOp::kClose : ast::CursorOp::kDeallocate);
  s->global = AcceptGlobal(*this);
  s->cursor = ParseCursorName(*this);
  return s;
}

ast::StmtPtr Parser::ParseFetch() {
  auto s = std::make_unique<ast::FetchStmt>();
  ExpectWord("FETCH");
  for (std::string_view d : {"NEXT", "PRIOR", "FIRST", "LAST"}) {
    if (IsWord(d) &&
        (IsWord("FROM", 1) || IsIdentifier(1) || Peek(1).kind == TokenKind::kVariable)) {
      s->direction = Next().Upper();
      break;
    }
  }
  // ABSOLUTE n / RELATIVE n: n an integer (negative with a minus) or a @variable.
  for (std::string_view d : {"ABSOLUTE", "RELATIVE"}) {
    if (IsWord(d) && (Peek(1).kind == TokenKind::kNumber || IsOp("-", 1) || IsOp("(", 1) ||
                      Peek(1).kind == TokenKind::kVariable)) {
      s->direction = Next().Upper();
      s->offset = ParseExpr();
      break;
    }
  }
  AcceptWord("FROM");
  s->global = AcceptGlobal(*this);
  s->cursor = ParseCursorName(*this);
  if (AcceptWord("INTO")) {
    do {
      if (Peek().kind != TokenKind::kVariable) Fail();
      s->into.emplace_back(Next().text);
    } while (AcceptOp(","));
  }
  return s;
}

}  // namespace engine::parser
