// Parser internals shared by the parse_*.cpp files: one recursive-descent parser over the tokens
// of one batch. Each statement kind is parsed in its own file; this header lists them all.
//
// Thread safety: one Parser per batch, used by one thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/error.h"
#include "engine/parser/ast.h"
#include "engine/parser/lexer.h"

namespace engine::parser {

class Parser {
 public:
  explicit Parser(std::string_view text, bool quoted_identifier = true);

  ast::Batch ParseBatch();
  // Parses the batch's top-level statements one at a time, handing each to `fn`, keeping only the
  // tokens of the statement being parsed; stops early when `fn` returns false.
  void ParseEach(const std::function<bool(ast::StmtPtr)>& fn);

  // ---- tokens (parser.cpp) ----
  const Token& Peek(std::size_t ahead = 0) const { return TokenAt(pos_ + ahead); }
  const Token& Next() {
    const Token& t = TokenAt(pos_);
    if (t.kind != TokenKind::kEnd) ++pos_;
    return t;
  }
  bool AtEnd() const { return Peek().kind == TokenKind::kEnd; }
  // The current token is the word `kw`, which is given in upper case; the token may be in any
  // letter case (quoted identifiers never match).
  bool IsWord(std::string_view kw, std::size_t ahead = 0) const { return Peek(ahead).Is(kw); }
  bool AcceptWord(std::string_view kw) {
    if (!IsWord(kw)) return false;
    ++pos_;
    return true;
  }
  void ExpectWord(std::string_view kw);
  bool IsOp(std::string_view op, std::size_t ahead = 0) const {
    const Token& t = Peek(ahead);
    if (t.kind != TokenKind::kOperator || t.text.size() != op.size()) return false;
    for (std::size_t i = 0; i < op.size(); ++i)
      if (t.text[i] != op[i]) return false;
    return true;
  }
  bool AcceptOp(std::string_view op) {
    if (!IsOp(op)) return false;
    ++pos_;
    return true;
  }
  void ExpectOp(std::string_view op);
  // A name: a non-reserved word or a quoted identifier.
  bool IsIdentifier(std::size_t ahead = 0) const;
  std::string ParseIdentifier();
  ast::ObjectName ParseObjectName();
  ast::TypeName ParseType();
  std::vector<std::string> ParseIdentifierList();  // ( a, b, ... ) with the parentheses
  // Fails with the syntax error for the current token.
  [[noreturn]] void Fail() const;
  [[noreturn]] void FailAt(const Token& t) const;
  std::size_t Position() const { return pos_; }
  std::size_t LastEnd() const;  // offset one past the last consumed token
  std::string_view Text() const { return text_; }
  // SET QUOTED_IDENTIFIER ON|OFF parsed: the tokens not lexed yet follow it.
  void SetQuotedIdentifier(bool on) { stream_.set_quoted_identifier(on); }

  // Guards recursion depth (nested expressions, queries, statements).
  class DepthGuard {
   public:
    explicit DepthGuard(Parser& p);
    ~DepthGuard() { --p_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Parser& p_;
  };

  // Where the text may be read two ways (a parenthesized query, or an expression or join in
  // parentheses), tries `parse` here. On a syntax error it rewinds and returns false. Failures are
  // remembered by position and `site`, so nested parentheses never retry the same attempt (which
  // would take exponential time). Error 191 (nested too deeply) is never swallowed.
  enum class AttemptSite { kInSubquery, kScalarSubquery, kDerivedTable };
  template <class F>
  bool Attempt(AttemptSite site, F&& parse) {
    const std::size_t save = pos_;
    const std::pair<std::size_t, AttemptSite> key{save, site};
    if (failed_attempts_.count(key) != 0) return false;
    try {
      parse();
      return true;
    } catch (const SqlError& e) {
      if (e.number() == 191) throw;
      failed_attempts_.insert(key);
      pos_ = save;
      return false;
    }
  }

  // ---- statements (parser.cpp) ----
  // One statement; `top_level` is true for statements of the batch itself.
  ast::StmtPtr ParseStatement(bool top_level = false);
  // Statements until one of the words in `stop` (or the end of the batch when `stop` is empty).
  std::vector<ast::StmtPtr> ParseStatementList(std::vector<std::string_view> stop);

  // ---- expressions (parse_expression.cpp) ----
  ast::ExprPtr ParseExpr();
  ast::ExprPtr ParseAdditive();  // an operand of comparisons, BETWEEN bounds
  ast::ExprPtr ParsePrimary();
  bool StartsExpression() const;
  ast::ExprPtr ParseTop();  // after TOP: n or (expr)
  // The items of an ORDER BY, after the words ORDER BY (parse_expression.cpp).
  std::vector<ast::OrderItem> ParseOrderItems();
  // OVER (...) of a window function, at the word OVER (parse_window.cpp).
  std::unique_ptr<ast::WindowSpec> ParseOverClause();

  // ---- queries (parse_select.cpp) ----
  std::unique_ptr<ast::QueryExpr> ParseQuery();  // with ORDER BY
  bool StartsQuery() const;                      // SELECT or ( ... SELECT
  std::vector<ast::TableRefPtr> ParseFromList();
  ast::StmtPtr ParseSelect();
  // After ORDER BY's items: OFFSET n ROWS [FETCH NEXT m ROWS ONLY], when written
  // (parse_offset_fetch.cpp).
  void ParseOffsetFetch(ast::QueryExpr& q);

  // ---- common table expressions (parse_cte.cpp) ----
  std::unique_ptr<ast::WithClause> ParseWithClause();    // WITH name [(cols)] AS (query), ...
  std::unique_ptr<ast::QueryExpr> ParseQueryWithCtes();  // [WITH ...] query
  ast::StmtPtr ParseWith();  // WITH ... SELECT | INSERT | UPDATE | DELETE | MERGE
  // OPTION (MAXRECURSION n) ending a statement, when written.
  std::optional<int> ParseOptionClause();

  // ---- GOTO and labels (parse_goto.cpp) ----
  ast::StmtPtr ParseGoto();
  ast::StmtPtr ParseLabel();  // name:
  // Throws 133 for a GOTO whose label the batch does not declare.
  void CheckGotoLabels() const;

  // PIVOT (...) alias and UNPIVOT (...) alias after a table source, any number of them
  // (parse_pivot.cpp); returns the source itself when none follows.
  ast::TableRefPtr ParseTableOperators(ast::TableRefPtr source);

  ast::SelectItem ParseSelectItem();  // one item of a select list (also OUTPUT's)

  // ---- statement kinds, one file each ----
  ast::StmtPtr ParseInsert();  // parse_insert.cpp
  ast::StmtPtr ParseUpdate();  // parse_update.cpp
  ast::StmtPtr ParseDelete();  // parse_delete.cpp
  ast::StmtPtr ParseMerge();   // parse_merge.cpp
  // The OUTPUT clauses of INSERT, UPDATE, DELETE and MERGE (parse_output.cpp); none when absent.
  std::vector<ast::OutputClause> ParseOutputClauses();
  ast::StmtPtr ParseCreateTable();  // parse_create_table.cpp
  // ( column definitions and table constraints ), as CREATE TABLE and DECLARE @t TABLE write them.
  void ParseTableElements(std::vector<ast::ColumnDefinition>& columns,
                          std::vector<ast::ConstraintDef>& constraints);
  ast::ColumnDefinition ParseColumnDefinition();  // parse_create_table.cpp
  ast::ConstraintDef ParseTableConstraint();      // parse_create_table.cpp
  bool StartsTableConstraint() const;             // parse_create_table.cpp
  // After WITH: (NAME = VALUE, ...), or the old unparenthesized list when `bare_list` allows it.
  void ParseIndexOptions(std::vector<std::pair<std::string, std::string>>& out,
                         bool bare_list);             // parse_index.cpp
  std::vector<ast::IndexColumn> ParseIndexColumns();  // parse_index.cpp
  // ON fg or TEXTIMAGE_ON fg (the current token): the filegroup's name.
  std::string ParseFilegroup();                  // parse_index.cpp
  ast::StmtPtr ParseAlterTable();                // parse_alter_table.cpp
  ast::StmtPtr ParseCreateIndex();               // parse_index.cpp
  ast::StmtPtr ParseDropIndex();                 // parse_index.cpp
  ast::StmtPtr ParseDrop();                      // parse_drop.cpp
  ast::StmtPtr ParseTruncate();                  // parse_drop.cpp
  ast::StmtPtr ParseDeclare();                   // parse_control.cpp
  ast::StmtPtr ParseSet();                       // parse_control.cpp
  ast::StmtPtr ParseIf();                        // parse_control.cpp
  ast::StmtPtr ParseWhile();                     // parse_control.cpp
  ast::StmtPtr ParseBegin();                     // parse_control.cpp
  ast::StmtPtr ParseCommitRollbackSave();        // parse_control.cpp
  ast::StmtPtr ParsePrint();                     // parse_control.cpp
  ast::StmtPtr ParseReturn();                    // parse_control.cpp
  ast::StmtPtr ParseRaiserror();                 // parse_control.cpp
  ast::StmtPtr ParseThrow();                     // parse_control.cpp
  ast::StmtPtr ParseRoutine(bool top_level);     // parse_routine.cpp
  ast::StmtPtr ParseDeclareCursor();             // parse_cursor.cpp
  ast::StmtPtr ParseCursorOp();                  // parse_cursor.cpp
  ast::StmtPtr ParseFetch();                     // parse_cursor.cpp
  ast::StmtPtr ParseExec(bool keyword_written);  // parse_exec.cpp
  ast::StmtPtr ParseCreateDatabase();            // parse_admin.cpp
  ast::StmtPtr ParseUse();                       // parse_admin.cpp
  ast::StmtPtr ParseBackup();                    // parse_admin.cpp
  ast::StmtPtr ParseRestore();                   // parse_admin.cpp
  ast::StmtPtr ParseCreateLogin();               // parse_admin.cpp
  ast::StmtPtr ParseSetOption();                 // parse_admin.cpp
  // After CURSOR: [options] FOR query [FOR READ ONLY | FOR UPDATE [OF columns]] (parse_cursor.cpp;
  // DECLARE c CURSOR and SET @c = CURSOR).
  void ParseCursorDefinition(ast::DeclareCursorStmt& def);

 private:
  // The token at index i of the batch, lexing further as needed; the kEnd token past the end.
  // REQUIRES: i >= base_ (tokens before a finished top-level statement are released).
  const Token& TokenAt(std::size_t i) const {
    const std::size_t k = i - base_;
    return k < count_ ? chunks_[k / kChunk][k % kChunk] : LexThrough(i);
  }
  // TokenAt for a token not buffered yet.
  const Token& LexThrough(std::size_t i) const;
  // Releases the tokens before the current position (between top-level statements).
  void ReleaseConsumed();

  std::string_view text_;
  mutable TokenStream stream_;
  // Buffered tokens live in fixed chunks, so a reference to one stays valid while more are lexed;
  // whole chunks before the current position are released between top-level statements.
  static constexpr std::size_t kChunk = 64;
  mutable std::vector<std::unique_ptr<Token[]>> chunks_;  // chunk c: tokens from base_ + c * kChunk
  mutable std::unique_ptr<Token[]> spare_;                // a released chunk, kept for reuse
  mutable std::size_t base_ = 0;   // index of the first buffered token (a multiple of kChunk)
  mutable std::size_t count_ = 0;  // tokens [base_, base_ + count_) are buffered
  mutable bool lexed_all_ = false;
  mutable Token last_real_;  // the last token before kEnd (for "near" at the end of the text)
  std::size_t pos_ = 0;
  int depth_ = 0;
  int statements_seen_ = 0;  // top-level statements parsed so far
  std::set<std::pair<std::size_t, AttemptSite>> failed_attempts_;
  // The position just after a statement that no ';' ended (WITH may not start there).
  std::size_t unterminated_end_ = static_cast<std::size_t>(-1);
  std::set<std::string> labels_;                    // the batch's labels, upper-cased
  std::vector<std::pair<std::string, int>> gotos_;  // each GOTO's label and line
};

// [WHERE condition | WHERE CURRENT OF [GLOBAL] cursor] of UPDATE and DELETE (parse_update.cpp).
void ParseWhereClause(Parser& p, ast::ExprPtr& where, std::string& current_of);

// One assignment of an UPDATE's SET list (and of MERGE's UPDATE), after SET or a comma
// (parse_update.cpp).
ast::SetClause ParseSetClause(Parser& p);

// One constraint after its optional CONSTRAINT name, in a column definition or at table level
// (parse_create_table.cpp).
void ParseConstraintBody(Parser& p, ast::ConstraintDef& c, bool column_level);

// The compound assignment a token spells (+= -= *= /= %= &= |= ^=), if any.
std::optional<ast::BinaryOp> CompoundAssignment(const Token& t);

}  // namespace engine::parser
