// CREATE TABLE name (column definitions and table constraints) [ON fg] [TEXTIMAGE_ON fg], and
// the column definitions and constraints that ALTER TABLE ADD shares.
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

ast::ReferentialAction ParseReferentialAction(Parser& p) {
  if (p.AcceptWord("CASCADE")) return ast::ReferentialAction::kCascade;
  if (p.AcceptWord("NO")) {
    p.ExpectWord("ACTION");
    return ast::ReferentialAction::kNoAction;
  }
  p.ExpectWord("SET");
  if (p.AcceptWord("NULL")) return ast::ReferentialAction::kSetNull;
  p.ExpectWord("DEFAULT");
  return ast::ReferentialAction::kSetDefault;
}

void ParseNotForReplication(Parser& p) {
  if (p.IsWord("NOT") && p.IsWord("FOR", 1)) {
    p.Next();
    p.Next();
    p.ExpectWord("REPLICATION");
  }
}

// A signed number, as IDENTITY's seed and increment are written.
std::string ParseSignedNumber(Parser& p) {
  std::string sign;
  if (p.IsOp("-") || p.IsOp("+")) sign = p.Next().text;
  if (p.Peek().kind != TokenKind::kNumber) p.Fail();
  if (sign == "-") return "-" + std::string(p.Next().text);
  return std::string(p.Next().text);
}

}  // namespace

void ParseConstraintBody(Parser& p, ast::ConstraintDef& c, bool column_level) {
  if (p.AcceptWord("PRIMARY") || p.IsWord("UNIQUE")) {
    if (p.AcceptWord("UNIQUE")) {
      c.kind = ast::ConstraintKind::kUnique;
    } else {
      c.kind = ast::ConstraintKind::kPrimaryKey;
      p.ExpectWord("KEY");
    }
    if (p.AcceptWord("CLUSTERED")) {
      c.clustered = true;
    } else if (p.AcceptWord("NONCLUSTERED")) {
      c.clustered = false;
    }
    if (!column_level) c.columns = p.ParseIndexColumns();
    if (p.AcceptWord("WITH")) p.ParseIndexOptions(c.options, false);
    if (p.IsWord("ON")) c.filegroup = p.ParseFilegroup();
  } else if (p.IsWord("FOREIGN") || p.IsWord("REFERENCES")) {
    c.kind = ast::ConstraintKind::kForeignKey;
    if (p.AcceptWord("FOREIGN")) {
      p.ExpectWord("KEY");
      if (!column_level || p.IsOp("(")) {
        for (std::string& name : p.ParseIdentifierList()) c.columns.push_back({std::move(name)});
      }
    }
    p.ExpectWord("REFERENCES");
    c.ref_table = p.ParseObjectName();
    if (p.IsOp("(")) c.ref_columns = p.ParseIdentifierList();
    while (p.IsWord("ON") && (p.IsWord("DELETE", 1) || p.IsWord("UPDATE", 1))) {
      p.Next();
      if (p.AcceptWord("DELETE")) {
        c.on_delete = ParseReferentialAction(p);
      } else {
        p.Next();
        c.on_update = ParseReferentialAction(p);
      }
    }
    ParseNotForReplication(p);
  } else if (p.AcceptWord("CHECK")) {
    c.kind = ast::ConstraintKind::kCheck;
    ParseNotForReplication(p);
    p.ExpectOp("(");
    c.expr = p.ParseExpr();
    p.ExpectOp(")");
  } else if (p.AcceptWord("DEFAULT")) {
    c.kind = ast::ConstraintKind::kDefault;
    c.expr = p.ParseExpr();
    if (column_level && p.IsWord("WITH") && p.IsWord("VALUES", 1)) {
      p.Next();
      p.Next();
      c.with_values = true;
    }
    if (!column_level) {
      p.ExpectWord("FOR");
      c.for_column = p.ParseIdentifier();
    }
  } else {
    p.Fail();
  }
}

bool Parser::StartsTableConstraint() const {
  return IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") ||
         IsWord("CHECK") || IsWord("DEFAULT");
}

ast::ConstraintDef Parser::ParseTableConstraint() {
  ast::ConstraintDef c;
  if (AcceptWord("CONSTRAINT")) c.name = ParseIdentifier();
  ParseConstraintBody(*this, c, false);
  return c;
}

ast::ColumnDefinition Parser::ParseColumnDefinition() {
  ast::ColumnDefinition col;
  col.name = ParseIdentifier();
  col.type = ParseType();
  while (true) {
    if (AcceptWord("COLLATE")) {
      col.collation = ParseIdentifier();
    } else if (AcceptWord("IDENTITY")) {
      col.identity = true;
      if (AcceptOp("(")) {
        col.identity_seed = ParseSignedNumber(*this);
        ExpectOp(",");
        col.identity_increment = ParseSignedNumber(*this);
        ExpectOp(")");
      }
      ParseNotForReplication(*this);
    } else if (IsWord("NOT") && IsWord("NULL", 1)) {
      Next();
      Next();
      col.nullable = false;
    } else if (AcceptWord("NULL")) {
      col.nullable = true;
    } else if (IsWord("CONSTRAINT") || IsWord("PRIMARY") || IsWord("UNIQUE") || IsWord("FOREIGN") ||
               IsWord("REFERENCES") || IsWord("CHECK") || IsWord("DEFAULT")) {
      ast::ConstraintDef c;
      if (AcceptWord("CONSTRAINT")) c.name = ParseIdentifier();
      ParseConstraintBody(*this, c, true);
      col.constraints.push_back(std::move(c));
    } else {
      return col;
    }
  }
}

void Parser::ParseTableElements(std::vector<ast::ColumnDefinition>& columns,
                                std::vector<ast::ConstraintDef>& constraints) {
  ExpectOp("(");
  do {
    if (IsOp(")")) break;  // a comma before the closing parenthesis is allowed
    if (StartsTableConstraint()) {
      constraints.push_back(ParseTableConstraint());
    } else {
      columns.push_back(ParseColumnDefinition());
    }
  } while (AcceptOp(","));
  ExpectOp(")");
}

ast::StmtPtr Parser::ParseCreateTable() {
  auto s = std::make_unique<ast::CreateTableStmt>();
  ExpectWord("CREATE");
  ExpectWord("TABLE");
  s->name = ParseObjectName();
  if (!IsOp("(")) {
    // "create table dbo.X" alone parses; running it reports the missing columns.
    s->has_column_list = false;
    return s;
  }
  ParseTableElements(s->columns, s->constraints);
  if (IsWord("ON")) s->filegroup = ParseFilegroup();
  if (IsWord("TEXTIMAGE_ON")) s->textimage_filegroup = ParseFilegroup();
  return s;
}

}  // namespace engine::parser
