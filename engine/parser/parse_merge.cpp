// MERGE [TOP (n)] [INTO] target [WITH (hints)] [[AS] alias] USING source ON condition
//   WHEN MATCHED [AND condition] THEN UPDATE SET ... | DELETE (at most two; the first with AND)
//   WHEN NOT MATCHED [BY TARGET] [AND condition] THEN INSERT [(columns)] VALUES (...) |
//     DEFAULT VALUES (at most one)
//   WHEN NOT MATCHED BY SOURCE [AND condition] THEN UPDATE SET ... | DELETE (at most two)
//   [OUTPUT ...] [OPTION (...)] ;
#include "engine/parser/parse_errors.h"
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

void ParseInsertAction(Parser& p, ast::MergeClause& c) {
  c.action = ast::MergeAction::kInsert;
  if (p.IsOp("(")) c.columns = p.ParseIdentifierList();
  if (p.IsWord("DEFAULT") && p.IsWord("VALUES", 1)) {
    if (!c.columns.empty()) p.Fail();
    p.Next();
    p.Next();
    c.default_values = true;
    return;
  }
  p.ExpectWord("VALUES");
  p.ExpectOp("(");
  do {
    if (p.AcceptWord("DEFAULT")) {
      c.values.emplace_back();
    } else {
      c.values.push_back(p.ParseExpr());
    }
  } while (p.AcceptOp(","));
  p.ExpectOp(")");
}

// UPDATE SET ... or DELETE, after THEN of a MATCHED or NOT MATCHED BY SOURCE clause.
void ParseChangeAction(Parser& p, ast::MergeClause& c) {
  if (p.AcceptWord("DELETE")) {
    c.action = ast::MergeAction::kDelete;
    return;
  }
  p.ExpectWord("UPDATE");
  p.ExpectWord("SET");
  c.action = ast::MergeAction::kUpdate;
  do c.sets.push_back(ParseSetClause(p));
  while (p.AcceptOp(","));
}

const char* WhenText(ast::MergeWhen when) {
  return when == ast::MergeWhen::kMatched ? "WHEN MATCHED" : "WHEN NOT MATCHED BY SOURCE";
}

// Two clauses of one kind take different actions, and the first has a condition (a second one
// after an unconditional clause could never apply).
void CheckClausePair(Parser& p, const std::vector<ast::MergeClause>& clauses, ast::MergeWhen when,
                     const Token& at) {
  std::vector<const ast::MergeClause*> same;
  for (const auto& c : clauses)
    if (c.when == when) same.push_back(&c);
  if (same.size() < 2) return;
  const ast::MergeClause& last = *same.back();
  for (std::size_t i = 0; i + 1 < same.size(); ++i) {
    if (same[i]->action == last.action) {
      throw errors::MergeActionRepeated(
          WhenText(when), last.action == ast::MergeAction::kUpdate ? "UPDATE" : "DELETE", at.line);
    }
  }
  if (!same.front()->condition) p.FailAt(at);
}

}  // namespace

ast::StmtPtr Parser::ParseMerge() {
  auto s = std::make_unique<ast::MergeStmt>();
  const int line = Peek().line;
  ExpectWord("MERGE");
  if (AcceptWord("TOP")) s->top = ParseTop();
  AcceptWord("INTO");
  s->target = ParseObjectName();
  if (IsWord("WITH") && IsOp("(", 1)) {
    // Locking hints (HOLDLOCK, ROWLOCK, ...): accepted and not kept; a write already holds the
    // database's write lock.
    Next();
    Next();
    do {
      if (Peek().kind != TokenKind::kWord) Fail();
      Next();
    } while (AcceptOp(","));
    ExpectOp(")");
  }
  if (AcceptWord("AS")) {
    s->alias = ParseIdentifier();
  } else if (IsIdentifier() && !IsWord("USING")) {
    s->alias = ParseIdentifier();
  }
  ExpectWord("USING");
  std::vector<ast::TableRefPtr> sources = ParseFromList();
  if (sources.size() != 1) Fail();
  s->source = std::move(sources.front());
  ExpectWord("ON");
  s->on = ParseExpr();
  while (IsWord("WHEN")) {
    const Token& when = Next();
    ast::MergeClause c;
    if (AcceptWord("MATCHED")) {
      c.when = ast::MergeWhen::kMatched;
    } else {
      ExpectWord("NOT");
      ExpectWord("MATCHED");
      c.when = ast::MergeWhen::kNotMatchedByTarget;
      if (AcceptWord("BY")) {
        if (AcceptWord("SOURCE")) {
          c.when = ast::MergeWhen::kNotMatchedBySource;
        } else {
          ExpectWord("TARGET");
        }
      }
    }
    if (AcceptWord("AND")) c.condition = ParseExpr();
    ExpectWord("THEN");
    if (c.when == ast::MergeWhen::kNotMatchedByTarget) {
      for (const auto& other : s->clauses)
        if (other.when == c.when) FailAt(when);
      ExpectWord("INSERT");
      ParseInsertAction(*this, c);
    } else {
      ParseChangeAction(*this, c);
    }
    const ast::MergeWhen kind = c.when;
    s->clauses.push_back(std::move(c));
    CheckClausePair(*this, s->clauses, kind, when);
  }
  if (s->clauses.empty()) Fail();
  s->output = ParseOutputClauses();
  s->max_recursion = ParseOptionClause();
  if (!IsOp(";")) throw errors::MergeNotTerminated(AtEnd() ? line : Peek().line);
  return s;
}

}  // namespace engine::parser
