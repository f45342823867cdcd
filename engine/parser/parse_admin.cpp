// Administration: CREATE DATABASE, USE, BACKUP, RESTORE, CREATE LOGIN and SET options.
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

// A database name: a name, or a @variable holding one.
std::string ParseDatabaseName(Parser& p) {
  if (p.Peek().kind == TokenKind::kVariable) return std::string(p.Next().text);
  return p.ParseIdentifier();
}

// The raw text of one value token (a number, string, name or variable); ON/OFF upper-cased.
std::string ParseRawValue(Parser& p) {
  const Token& t = p.Peek();
  if (t.kind == TokenKind::kEnd || (t.kind == TokenKind::kOperator && t.text != "-")) p.Fail();
  if (t.kind == TokenKind::kOperator) {
    p.Next();
    if (p.Peek().kind != TokenKind::kNumber) p.Fail();
    return "-" + std::string(p.Next().text);
  }
  if (t.kind == TokenKind::kWord && (t.Is("ON") || t.Is("OFF"))) return p.Next().Upper();
  return std::string(p.Next().text);
}

// BACKUP/RESTORE ... WITH a, b = x, MOVE 'f' TO 'path': each option upper-cased, values raw.
std::vector<std::string> ParseMediaOptions(Parser& p) {
  std::vector<std::string> out;
  if (!p.AcceptWord("WITH")) return out;
  do {
    if (p.Peek().kind != TokenKind::kWord) p.Fail();
    std::string option = p.Next().Upper();
    if (option == "MOVE") {
      option += " " + ParseRawValue(p);
      p.ExpectWord("TO");
      option += " TO " + ParseRawValue(p);
    } else if (p.AcceptOp("=")) {
      option += " = " + ParseRawValue(p);
    }
    out.push_back(std::move(option));
  } while (p.AcceptOp(","));
  return out;
}

ast::ExprPtr ParseDisk(Parser& p) {
  p.ExpectWord("DISK");
  p.ExpectOp("=");
  const TokenKind k = p.Peek().kind;
  if (k != TokenKind::kString && k != TokenKind::kUnicodeString && k != TokenKind::kVariable)
    p.Fail();
  return p.ParsePrimary();
}

}  // namespace

ast::StmtPtr Parser::ParseCreateDatabase() {
  auto s = std::make_unique<ast::CreateDatabaseStmt>();
  ExpectWord("CREATE");
  ExpectWord("DATABASE");
  s->name = ParseIdentifier();
  return s;
}

ast::StmtPtr Parser::ParseUse() {
  auto s = std::make_unique<ast::UseStmt>();
  ExpectWord("USE");
  s->database = ParseIdentifier();
  return s;
}

ast::StmtPtr Parser::ParseBackup() {
  auto s = std::make_unique<ast::BackupStmt>();
  ExpectWord("BACKUP");
  ExpectWord("DATABASE");
  s->database = ParseDatabaseName(*this);
  ExpectWord("TO");
  s->disk = ParseDisk(*this);
  s->options = ParseMediaOptions(*this);
  return s;
}

ast::StmtPtr Parser::ParseRestore() {
  auto s = std::make_unique<ast::RestoreStmt>();
  ExpectWord("RESTORE");
  if (AcceptWord("DATABASE")) {
    s->restore = ast::RestoreKind::kDatabase;
    s->database = ParseDatabaseName(*this);
  } else if (AcceptWord("HEADERONLY")) {
    s->restore = ast::RestoreKind::kHeaderOnly;
  } else if (AcceptWord("VERIFYONLY")) {
    s->restore = ast::RestoreKind::kVerifyOnly;
  } else if (AcceptWord("FILELISTONLY")) {
    s->restore = ast::RestoreKind::kFileListOnly;
  } else {
    Fail();
  }
  ExpectWord("FROM");
  s->disk = ParseDisk(*this);
  s->options = ParseMediaOptions(*this);
  return s;
}

ast::StmtPtr Parser::ParseCreateLogin() {
  auto s = std::make_unique<ast::CreateLoginStmt>();
  ExpectWord("CREATE");
  ExpectWord("LOGIN");
  s->name = ParseIdentifier();
  if (AcceptWord("FROM")) {
    ExpectWord("WINDOWS");
    s->from_windows = true;
    if (!AcceptWord("WITH")) return s;
  } else {
    ExpectWord("WITH");
    ExpectWord("PASSWORD");
    ExpectOp("=");
    const TokenKind k = Peek().kind;
    if (k != TokenKind::kString && k != TokenKind::kUnicodeString && k != TokenKind::kVariable)
      Fail();
    s->password = ParsePrimary();
    if (!AcceptOp(",")) return s;
  }
  do {
    if (Peek().kind != TokenKind::kWord) Fail();
    std::string name = Next().Upper();
    ExpectOp("=");
    s->options.emplace_back(std::move(name), ParseRawValue(*this));
  } while (AcceptOp(","));
  return s;
}

ast::StmtPtr Parser::ParseSetOption() {
  auto s = std::make_unique<ast::SetOptionStmt>();
  ExpectWord("SET");
  if (AcceptWord("TRANSACTION")) {
    ExpectWord("ISOLATION");
    ExpectWord("LEVEL");
    s->options.push_back("TRANSACTION ISOLATION LEVEL");
    if (AcceptWord("READ")) {
      if (!IsWord("COMMITTED") && !IsWord("UNCOMMITTED")) Fail();
      s->value = "READ " + Next().Upper();
    } else if (AcceptWord("REPEATABLE")) {
      ExpectWord("READ");
      s->value = "REPEATABLE READ";
    } else if (IsWord("SNAPSHOT") || IsWord("SERIALIZABLE")) {
      s->value = Next().Upper();
    } else {
      Fail();
    }
    return s;
  }
  if (AcceptWord("IDENTITY_INSERT")) {
    s->options.push_back("IDENTITY_INSERT");
    s->table = ParseObjectName();
    if (!IsWord("ON") && !IsWord("OFF")) Fail();
    s->value = Next().Upper();
    return s;
  }
  do {
    if (Peek().kind != TokenKind::kWord) Fail();
    std::string option = Next().Upper();
    if (option == "STATISTICS") {
      if (Peek().kind != TokenKind::kWord) Fail();
      option += " " + Next().Upper();
    }
    s->options.push_back(std::move(option));
  } while (AcceptOp(","));
  s->value = ParseRawValue(*this);
  for (const std::string& option : s->options) {
    if (option == "QUOTED_IDENTIFIER" || option == "ANSI_DEFAULTS") {
      SetQuotedIdentifier(UpperAscii(s->value) == "ON");
    }
  }
  return s;
}

}  // namespace engine::parser
