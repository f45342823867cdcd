// ParseBatch, the token helpers and the dispatch on a statement's first words.
#include "engine/parser/parser.h"

#include <algorithm>

#include "engine/parser/parse_errors.h"
#include "engine/parser/parser_impl.h"

namespace engine {

ast::Batch ParseBatch(std::string_view text, bool quoted_identifier) {
  return parser::Parser(text, quoted_identifier).ParseBatch();
}

void ParseBatchEach(std::string_view text, const std::function<bool(ast::StmtPtr)>& fn,
                    bool quoted_identifier) {
  parser::Parser(text, quoted_identifier).ParseEach(fn);
}

}  // namespace engine

namespace engine::parser {
namespace {

// Deeper nesting than this ends the parse with error 191 instead of exhausting the stack.
constexpr int kMaxDepth = 200;

}  // namespace

std::optional<ast::BinaryOp> CompoundAssignment(const Token& t) {
  static constexpr std::pair<std::string_view, ast::BinaryOp> kOps[] = {
      {"+=", ast::BinaryOp::kAdd},   {"-=", ast::BinaryOp::kSub},   {"*=", ast::BinaryOp::kMul},
      {"/=", ast::BinaryOp::kDiv},   {"%=", ast::BinaryOp::kMod},   {"&=", ast::BinaryOp::kBitAnd},
      {"|=", ast::BinaryOp::kBitOr}, {"^=", ast::BinaryOp::kBitXor}};
  if (t.kind != TokenKind::kOperator) return std::nullopt;
  for (const auto& [text, op] : kOps)
    if (t.text == text) return op;
  return std::nullopt;
}

Parser::Parser(std::string_view text, bool quoted_identifier)
    : text_(text), stream_(text, quoted_identifier) {}

const Token& Parser::LexThrough(std::size_t i) const {
  while (!lexed_all_ && i >= base_ + count_) {
    if (count_ == chunks_.size() * kChunk)
      chunks_.push_back(spare_ ? std::move(spare_) : std::make_unique<Token[]>(kChunk));
    Token& t = chunks_.back()[count_ % kChunk];
    stream_.Next(t);
    ++count_;
    if (t.kind == TokenKind::kEnd) {
      lexed_all_ = true;
      // Remembered for "near" at the end of the text (it may not stay buffered).
      if (count_ > 1) last_real_ = TokenAt(base_ + count_ - 2);
    }
  }
  // Past the end: the kEnd token, always the last one buffered.
  return TokenAt(std::min(i, base_ + count_ - 1));
}

void Parser::ReleaseConsumed() {
  // Keeps the chunk of the current position, and always at least one token.
  while (pos_ - base_ >= kChunk && count_ > kChunk) {
    spare_ = std::move(chunks_.front());
    chunks_.erase(chunks_.begin());
    base_ += kChunk;
    count_ -= kChunk;
  }
  failed_attempts_.clear();
}

Parser::DepthGuard::DepthGuard(Parser& p) : p_(p) {
  if (++p_.depth_ > kMaxDepth) {
    --p_.depth_;
    throw errors::NestedTooDeeply(p_.Peek().line);
  }
}

void Parser::ExpectWord(std::string_view kw) {
  if (!AcceptWord(kw)) Fail();
}

void Parser::ExpectOp(std::string_view op) {
  if (!AcceptOp(op)) Fail();
}

bool Parser::IsIdentifier(std::size_t ahead) const {
  const Token& t = Peek(ahead);
  return (t.kind == TokenKind::kWord && !t.reserved) || t.kind == TokenKind::kQuotedIdentifier;
}

std::string Parser::ParseIdentifier() {
  if (!IsIdentifier()) Fail();
  return std::string(Next().value);
}

ast::ObjectName Parser::ParseObjectName() {
  if (Peek().kind == TokenKind::kVariable && Peek().text.rfind("@@", 0) != 0) {
    ast::ObjectName table_variable;
    table_variable.name = Next().text;
    return table_variable;
  }
  std::vector<std::string> parts;
  parts.push_back(ParseIdentifier());
  while (parts.size() < 4 && IsOp(".")) {
    Next();
    if (IsOp(".")) {
      parts.emplace_back();
      continue;
    }
    parts.push_back(ParseIdentifier());
  }
  ast::ObjectName n;
  n.name = parts.back();
  if (parts.size() >= 2) n.schema = parts[parts.size() - 2];
  if (parts.size() >= 3) n.database = parts[parts.size() - 3];
  if (parts.size() >= 4) n.server = parts[0];
  return n;
}

ast::TypeName Parser::ParseType() {
  ast::TypeName t;
  t.name = ParseIdentifier();
  if (AcceptOp("(")) {
    do {
      const Token& a = Peek();
      if (a.kind == TokenKind::kNumber || (a.kind == TokenKind::kWord && a.Is("MAX"))) {
        t.args.emplace_back(Next().text);
      } else {
        Fail();
      }
    } while (AcceptOp(","));
    ExpectOp(")");
  }
  return t;
}

std::vector<std::string> Parser::ParseIdentifierList() {
  std::vector<std::string> out;
  out.reserve(16);
  ExpectOp("(");
  do out.push_back(ParseIdentifier());
  while (AcceptOp(","));
  ExpectOp(")");
  return out;
}

void Parser::Fail() const {
  FailAt(Peek());
}

void Parser::FailAt(const Token& t) const {
  if (t.kind == TokenKind::kEnd) {
    // SQL Server names the last token of the batch when the text ends too early.
    if (last_real_.kind == TokenKind::kEnd) throw errors::IncorrectSyntaxNear("", t.line);
    throw errors::IncorrectSyntaxNear(last_real_.value, last_real_.line);
  }
  if (t.kind == TokenKind::kWord && t.reserved)
    throw errors::IncorrectSyntaxNearKeyword(t.text, t.line);
  throw errors::IncorrectSyntaxNear(t.value, t.line);
}

std::size_t Parser::LastEnd() const {
  // The end of the last consumed token, not counting ';' that ended an inner statement.
  std::size_t i = pos_;
  while (i > base_) {
    const Token& t = TokenAt(i - 1);
    if (!(t.kind == TokenKind::kOperator && t.text == ";")) return t.end;
    --i;
  }
  return 0;
}

ast::Batch Parser::ParseBatch() {
  ast::Batch batch;
  batch.text = std::string(text_);
  while (!AtEnd()) batch.statements.push_back(ParseStatement(true));
  CheckGotoLabels();
  return batch;
}

void Parser::ParseEach(const std::function<bool(ast::StmtPtr)>& fn) {
  while (!AtEnd()) {
    ast::StmtPtr st = ParseStatement(true);
    ReleaseConsumed();
    if (!fn(std::move(st))) return;
  }
  CheckGotoLabels();
}

std::vector<ast::StmtPtr> Parser::ParseStatementList(std::vector<std::string_view> stop) {
  std::vector<ast::StmtPtr> out;
  while (true) {
    if (AtEnd()) {
      if (!stop.empty()) Fail();
      return out;
    }
    for (std::string_view w : stop)
      if (IsWord(w)) return out;
    out.push_back(ParseStatement(false));
  }
}

ast::StmtPtr Parser::ParseStatement(bool top_level) {
  DepthGuard guard(*this);
  const Token& first = Peek();
  const std::size_t start = first.offset;
  const int line = first.line;
  ast::StmtPtr s;
  if (IsOp(";")) {
    Next();
    s = std::make_unique<ast::EmptyStmt>();
    s->line = line;
    if (top_level) ++statements_seen_;
    return s;
  }
  const std::string& w = first.kind == TokenKind::kWord ? first.Upper() : std::string();
  const Token& second = Peek(1);
  const std::string& w2 = second.kind == TokenKind::kWord ? second.Upper() : std::string();
  auto is_routine = [](const std::string& k) {
    return k == "PROC" || k == "PROCEDURE" || k == "FUNCTION" || k == "VIEW" || k == "TRIGGER";
  };
  if (IsIdentifier() && IsOp(":", 1)) {
    s = ParseLabel();
  } else if (IsOp("(") || w == "SELECT") {
    s = ParseSelect();
  } else if (w == "WITH") {
    s = ParseWith();
  } else if (w == "GOTO") {
    s = ParseGoto();
  } else if (w == "INSERT") {
    s = ParseInsert();
  } else if (w == "UPDATE") {
    s = ParseUpdate();
  } else if (w == "DELETE") {
    s = ParseDelete();
  } else if (w == "MERGE") {
    s = ParseMerge();
  } else if (w == "CREATE") {
    if (w2 == "TABLE") {
      s = ParseCreateTable();
    } else if (w2 == "INDEX" || w2 == "UNIQUE" || w2 == "CLUSTERED" || w2 == "NONCLUSTERED") {
      s = ParseCreateIndex();
    } else if (w2 == "DATABASE") {
      s = ParseCreateDatabase();
    } else if (w2 == "LOGIN") {
      s = ParseCreateLogin();
    } else if (is_routine(w2)) {
      s = ParseRoutine(top_level);
    } else {
      FailAt(second);
    }
  } else if (w == "ALTER") {
    if (w2 == "TABLE") {
      s = ParseAlterTable();
    } else if (is_routine(w2)) {
      s = ParseRoutine(top_level);
    } else {
      FailAt(second);
    }
  } else if (w == "DROP") {
    s = w2 == "INDEX" ? ParseDropIndex() : ParseDrop();
  } else if (w == "TRUNCATE") {
    s = ParseTruncate();
  } else if (w == "USE") {
    s = ParseUse();
  } else if (w == "DECLARE") {
    s = second.kind == TokenKind::kVariable ? ParseDeclare() : ParseDeclareCursor();
  } else if (w == "SET") {
    s = second.kind == TokenKind::kVariable ? ParseSet() : ParseSetOption();
  } else if (w == "IF") {
    s = ParseIf();
  } else if (w == "WHILE") {
    s = ParseWhile();
  } else if (w == "BEGIN") {
    s = ParseBegin();
  } else if (w == "COMMIT" || w == "ROLLBACK" || w == "SAVE") {
    s = ParseCommitRollbackSave();
  } else if (w == "PRINT") {
    s = ParsePrint();
  } else if (w == "RETURN") {
    s = ParseReturn();
  } else if (w == "BREAK") {
    Next();
    s = std::make_unique<ast::BreakStmt>();
  } else if (w == "CONTINUE") {
    Next();
    s = std::make_unique<ast::ContinueStmt>();
  } else if (w == "RAISERROR") {
    s = ParseRaiserror();
  } else if (w == "THROW") {
    s = ParseThrow();
  } else if (w == "EXEC" || w == "EXECUTE") {
    s = ParseExec(true);
  } else if (w == "OPEN" || w == "CLOSE" || w == "DEALLOCATE") {
    s = ParseCursorOp();
  } else if (w == "FETCH") {
    s = ParseFetch();
  } else if (w == "BACKUP") {
    s = ParseBackup();
  } else if (w == "RESTORE") {
    s = ParseRestore();
  } else if (top_level && statements_seen_ == 0 && IsIdentifier()) {
    // A procedure call needs no EXEC when it opens the batch.
    s = ParseExec(false);
  } else {
    Fail();
  }
  s->line = line;
  s->source = std::string(text_.substr(start, LastEnd() - start));
  if (top_level) ++statements_seen_;
  if (!AcceptOp(";")) unterminated_end_ = Position();
  return s;
}

}  // namespace engine::parser
