// CREATE [UNIQUE] [CLUSTERED|NONCLUSTERED] INDEX, DROP INDEX, and the index column lists, index
// options and filegroups that key constraints share.
#include "engine/parser/parser_impl.h"

namespace engine::parser {

std::vector<ast::IndexColumn> Parser::ParseIndexColumns() {
  std::vector<ast::IndexColumn> out;
  ExpectOp("(");
  do {
    ast::IndexColumn c;
    c.name = ParseIdentifier();
    if (AcceptWord("DESC")) {
      c.descending = true;
    } else {
      AcceptWord("ASC");
    }
    out.push_back(std::move(c));
  } while (AcceptOp(","));
  ExpectOp(")");
  return out;
}

void Parser::ParseIndexOptions(std::vector<std::pair<std::string, std::string>>& out,
                               bool bare_list) {
  const bool parenthesized = AcceptOp("(");
  if (!parenthesized && !bare_list) {
    // Key constraints take only the old WITH FILLFACTOR = n without parentheses.
    if (!IsWord("FILLFACTOR")) Fail();
  }
  do {
    if (Peek().kind != TokenKind::kWord) Fail();
    std::pair<std::string, std::string> option{Next().Upper(), ""};
    if (AcceptOp("=")) {
      const Token& v = Peek();
      if (v.kind == TokenKind::kEnd || v.kind == TokenKind::kOperator) Fail();
      option.second = Next().text;
    }
    out.push_back(std::move(option));
  } while ((parenthesized || bare_list) && AcceptOp(","));
  if (parenthesized) ExpectOp(")");
}

std::string Parser::ParseFilegroup() {
  if (!AcceptWord("ON")) ExpectWord("TEXTIMAGE_ON");
  if (AcceptWord("PRIMARY")) return "PRIMARY";
  return ParseIdentifier();
}

ast::StmtPtr Parser::ParseCreateIndex() {
  auto s = std::make_unique<ast::CreateIndexStmt>();
  ExpectWord("CREATE");
  s->unique = AcceptWord("UNIQUE");
  if (AcceptWord("CLUSTERED")) {
    s->clustered = true;
  } else if (AcceptWord("NONCLUSTERED")) {
    s->clustered = false;
  }
  ExpectWord("INDEX");
  s->name = ParseIdentifier();
  ExpectWord("ON");
  s->table = ParseObjectName();
  s->columns = ParseIndexColumns();
  if (AcceptWord("INCLUDE")) s->include = ParseIdentifierList();
  if (AcceptWord("WITH")) ParseIndexOptions(s->options, true);
  if (IsWord("ON")) s->filegroup = ParseFilegroup();
  return s;
}

ast::StmtPtr Parser::ParseDropIndex() {
  auto s = std::make_unique<ast::DropIndexStmt>();
  ExpectWord("DROP");
  ExpectWord("INDEX");
  do {
    ast::DropIndexStmt::Target t;
    ast::ObjectName n = ParseObjectName();
    if (AcceptWord("ON")) {
      if (!n.schema.empty()) Fail();
      t.index = n.name;
      t.table = ParseObjectName();
    } else {
      // table.index, schema.table.index
      if (n.schema.empty()) Fail();
      t.index = n.name;
      t.table.name = n.schema;
      t.table.schema = n.database;
      t.table.database = n.server;
    }
    s->targets.push_back(std::move(t));
  } while (AcceptOp(","));
  return s;
}

}  // namespace engine::parser
