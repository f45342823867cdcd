// DROP TABLE/VIEW/FUNCTION/PROC[EDURE]/TRIGGER/DATABASE/LOGIN [IF EXISTS] a, b; TRUNCATE TABLE.
#include "engine/parser/parser_impl.h"

namespace engine::parser {

ast::StmtPtr Parser::ParseDrop() {
  auto s = std::make_unique<ast::DropStmt>();
  ExpectWord("DROP");
  const std::string what = Peek().Upper();
  if (what == "TABLE") {
    s->object = ast::ObjectKind::kTable;
  } else if (what == "VIEW") {
    s->object = ast::ObjectKind::kView;
  } else if (what == "FUNCTION") {
    s->object = ast::ObjectKind::kFunction;
  } else if (what == "PROC" || what == "PROCEDURE") {
    s->object = ast::ObjectKind::kProcedure;
  } else if (what == "TRIGGER") {
    s->object = ast::ObjectKind::kTrigger;
  } else if (what == "DATABASE") {
    s->object = ast::ObjectKind::kDatabase;
  } else if (what == "LOGIN") {
    s->object = ast::ObjectKind::kLogin;
  } else {
    Fail();
  }
  Next();
  if (IsWord("IF") && IsWord("EXISTS", 1)) {
    Next();
    Next();
    s->if_exists = true;
  }
  do s->names.push_back(ParseObjectName());
  while (AcceptOp(","));
  return s;
}

ast::StmtPtr Parser::ParseTruncate() {
  auto s = std::make_unique<ast::TruncateStmt>();
  ExpectWord("TRUNCATE");
  ExpectWord("TABLE");
  s->table = ParseObjectName();
  return s;
}

}  // namespace engine::parser
