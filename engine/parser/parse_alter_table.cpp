// ALTER TABLE t: ADD columns and constraints, ALTER COLUMN, DROP COLUMN, DROP [CONSTRAINT],
// [WITH CHECK|NOCHECK] ADD, CHECK|NOCHECK CONSTRAINT.
#include "engine/parser/parser_impl.h"

namespace engine::parser {

ast::StmtPtr Parser::ParseAlterTable() {
  auto s = std::make_unique<ast::AlterTableStmt>();
  ExpectWord("ALTER");
  ExpectWord("TABLE");
  s->table = ParseObjectName();
  if (AcceptWord("WITH")) {
    if (AcceptWord("NOCHECK")) {
      s->with_nocheck = true;
    } else {
      ExpectWord("CHECK");
      s->with_check = true;
    }
    if (!IsWord("ADD") && !IsWord("CHECK") && !IsWord("NOCHECK")) Fail();
  }
  if (AcceptWord("ADD")) {
    s->action = ast::AlterAction::kAdd;
    do {
      if (StartsTableConstraint()) {
        s->add_constraints.push_back(ParseTableConstraint());
      } else {
        s->add_columns.push_back(ParseColumnDefinition());
      }
    } while (AcceptOp(","));
  } else if (IsWord("ALTER")) {
    Next();
    ExpectWord("COLUMN");
    s->action = ast::AlterAction::kAlterColumn;
    ast::ColumnDefinition col;
    col.name = ParseIdentifier();
    col.type = ParseType();
    if (AcceptWord("COLLATE")) col.collation = ParseIdentifier();
    if (IsWord("NOT") && IsWord("NULL", 1)) {
      Next();
      Next();
      col.nullable = false;
    } else if (AcceptWord("NULL")) {
      col.nullable = true;
    }
    s->add_columns.push_back(std::move(col));
  } else if (AcceptWord("DROP")) {
    s->action =
        AcceptWord("COLUMN") ? ast::AlterAction::kDropColumn : ast::AlterAction::kDropConstraint;
    if (s->action == ast::AlterAction::kDropConstraint) AcceptWord("CONSTRAINT");
    do s->drop_names.push_back(ParseIdentifier());
    while (AcceptOp(","));
  } else if (IsWord("CHECK") || IsWord("NOCHECK")) {
    s->action = ast::AlterAction::kCheckConstraint;
    s->enable_constraints = Next().Is("CHECK");
    ExpectWord("CONSTRAINT");
    if (!AcceptWord("ALL")) {
      do s->drop_names.push_back(ParseIdentifier());
      while (AcceptOp(","));
    }
  } else {
    Fail();
  }
  return s;
}

}  // namespace engine::parser
