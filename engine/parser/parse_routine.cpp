// CREATE/ALTER FUNCTION, PROC[EDURE], VIEW and TRIGGER. Each must open its batch; its definition
// is the batch text, and a procedure's or trigger's body runs to the end of the batch.
#include "engine/parser/parse_errors.h"
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// @p [AS] type [VARYING] [= default] [OUT|OUTPUT] [READONLY]
ast::ParameterDef ParseParameter(Parser& p) {
  ast::ParameterDef def;
  if (p.Peek().kind != TokenKind::kVariable) p.Fail();
  def.name = p.Next().text;
  p.AcceptWord("AS");
  if (p.IsWord("CURSOR")) {
    p.Next();
    def.type.name = "CURSOR";
  } else {
    def.type = p.ParseType();
  }
  def.varying = p.AcceptWord("VARYING");
  if (p.AcceptOp("=")) def.default_value = p.ParseExpr();
  if (p.AcceptWord("OUT") || p.AcceptWord("OUTPUT")) def.output = true;
  p.AcceptWord("READONLY");
  return def;
}

// WITH option, ...: single words, EXECUTE AS x, RETURNS NULL ON NULL INPUT, CALLED ON NULL INPUT.
std::vector<std::string> ParseRoutineOptions(Parser& p) {
  std::vector<std::string> out;
  if (!p.AcceptWord("WITH")) return out;
  do {
    const Token& t = p.Peek();
    if (t.kind != TokenKind::kWord) p.Fail();
    if (t.Is("EXEC") || t.Is("EXECUTE")) {
      p.Next();
      p.ExpectWord("AS");
      const Token& who = p.Peek();
      if (who.kind == TokenKind::kString) {
        out.push_back("EXECUTE AS " + std::string(p.Next().text));
      } else if (who.kind == TokenKind::kWord) {
        out.push_back("EXECUTE AS " + p.Next().Upper());
      } else {
        p.Fail();
      }
    } else if (t.Is("RETURNS") || t.Is("CALLED")) {
      std::string option = p.Next().Upper();
      if (option == "RETURNS") {
        p.ExpectWord("NULL");
        option += " NULL";
      }
      for (std::string_view w : {"ON", "NULL", "INPUT"}) {
        p.ExpectWord(w);
        option += " " + std::string(w);
      }
      out.push_back(option);
    } else {
      out.push_back(p.Next().Upper());
    }
  } while (p.AcceptOp(","));
  return out;
}

// Views and functions end their batch; anything after them is a syntax error.
void ExpectBatchEnd(Parser& p) {
  while (p.AcceptOp(";")) {
  }
  if (!p.AtEnd()) p.Fail();
}

}  // namespace

ast::StmtPtr Parser::ParseRoutine(bool top_level) {
  const Token& first = Next();
  const bool alter = first.Is("ALTER");
  const Token& what = Peek();
  if (!top_level) FailAt(what);
  if (statements_seen_ > 0) {
    const std::string kind = what.Is("PROC") ? "PROCEDURE" : what.Upper();
    throw errors::MustBeFirstStatementInBatch(
        kind == "PROCEDURE" ? "CREATE/ALTER PROCEDURE" : UpperAscii(first.text) + " " + kind,
        first.line);
  }
  Next();
  const std::string definition(Text());
  if (what.Is("PROC") || what.Is("PROCEDURE")) {
    auto s = std::make_unique<ast::CreateProcedureStmt>();
    s->alter = alter;
    s->definition = definition;
    s->name = ParseObjectName();
    const bool parenthesized = AcceptOp("(");
    if (Peek().kind == TokenKind::kVariable) {
      do {
        const int line = Peek().line;
        s->params.push_back(ParseParameter(*this));
        // A cursor travels only out of a procedure, and only as CURSOR VARYING OUTPUT; VARYING
        // belongs to that form alone.
        const ast::ParameterDef& p = s->params.back();
        const bool cursor = UpperAscii(p.type.name) == "CURSOR";
        if ((cursor || p.varying) && !(cursor && p.varying && p.output)) {
          throw errors::CursorParameterNeedsVaryingOutput(line);
        }
      } while (AcceptOp(","));
    }
    if (parenthesized) ExpectOp(")");
    s->options = ParseRoutineOptions(*this);
    if (IsWord("FOR") && IsWord("REPLICATION", 1)) {
      Next();
      Next();
    }
    ExpectWord("AS");
    s->body = ParseStatementList({});
    if (s->body.empty()) Fail();
    return s;
  }
  if (what.Is("FUNCTION")) {
    auto s = std::make_unique<ast::CreateFunctionStmt>();
    s->alter = alter;
    s->definition = definition;
    s->name = ParseObjectName();
    ExpectOp("(");
    if (Peek().kind == TokenKind::kVariable) {
      do s->params.push_back(ParseParameter(*this));
      while (AcceptOp(","));
    }
    ExpectOp(")");
    ExpectWord("RETURNS");
    if (AcceptWord("TABLE")) {
      s->returns_table = true;
    } else {
      s->returns = ParseType();
    }
    s->options = ParseRoutineOptions(*this);
    AcceptWord("AS");
    if (s->returns_table) {
      ExpectWord("RETURN");
      s->table_query = ParseQueryWithCtes();
    } else {
      const Token& begin = Peek();
      ExpectWord("BEGIN");
      auto body = std::make_unique<ast::BlockStmt>();
      body->line = begin.line;
      body->body = ParseStatementList({"END"});
      if (body->body.empty()) Fail();
      ExpectWord("END");
      body->source = std::string(Text().substr(begin.offset, LastEnd() - begin.offset));
      s->body = std::move(body);
    }
    ExpectBatchEnd(*this);
    return s;
  }
  if (what.Is("VIEW")) {
    auto s = std::make_unique<ast::CreateViewStmt>();
    s->alter = alter;
    s->definition = definition;
    s->name = ParseObjectName();
    if (IsOp("(")) s->columns = ParseIdentifierList();
    s->options = ParseRoutineOptions(*this);
    ExpectWord("AS");
    s->query = ParseQueryWithCtes();
    if (IsWord("WITH") && IsWord("CHECK", 1)) {
      Next();
      Next();
      ExpectWord("OPTION");
      s->check_option = true;
    }
    ExpectBatchEnd(*this);
    return s;
  }
  // TRIGGER
  auto s = std::make_unique<ast::CreateTriggerStmt>();
  s->alter = alter;
  s->definition = definition;
  s->name = ParseObjectName();
  ExpectWord("ON");
  s->table = ParseObjectName();
  if (IsWord("WITH")) {
    Next();
    ExpectWord("ENCRYPTION");
  }
  if (AcceptWord("INSTEAD")) {
    ExpectWord("OF");
    s->instead_of = true;
  } else if (!AcceptWord("AFTER")) {
    ExpectWord("FOR");
  }
  do {
    if (AcceptWord("INSERT")) {
      s->events.push_back(ast::TriggerEvent::kInsert);
    } else if (AcceptWord("UPDATE")) {
      s->events.push_back(ast::TriggerEvent::kUpdate);
    } else {
      ExpectWord("DELETE");
      s->events.push_back(ast::TriggerEvent::kDelete);
    }
  } while (AcceptOp(","));
  if (IsWord("NOT") && IsWord("FOR", 1)) {
    Next();
    Next();
    ExpectWord("REPLICATION");
  }
  ExpectWord("AS");
  s->body = ParseStatementList({});
  if (s->body.empty()) Fail();
  return s;
}

}  // namespace engine::parser
