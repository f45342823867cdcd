// SELECT: query expressions (UNION [ALL], EXCEPT, INTERSECT, ORDER BY), query blocks, select
// lists and FROM clauses with joins, derived tables and table hints.
#include "engine/common/error.h"
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

using ast::QueryExpr;
using ast::TableRefPtr;

// Hints accepted in the old form without WITH: FROM t (NOLOCK).
bool IsBareTableHint(const Token& t) {
  static constexpr std::string_view kHints[] = {
      "NOLOCK",  "READUNCOMMITTED", "READCOMMITTED", "REPEATABLEREAD", "SERIALIZABLE",
      "UPDLOCK", "ROWLOCK",         "PAGLOCK",       "TABLOCK",        "TABLOCKX",
      "XLOCK",   "READPAST",        "HOLDLOCK",      "NOWAIT"};
  if (t.kind != TokenKind::kWord) return false;
  for (std::string_view h : kHints)
    if (t.Is(h)) return true;
  return false;
}

class QueryParser {
 public:
  explicit QueryParser(Parser& p) : p_(p) {}

  std::unique_ptr<QueryExpr> Query() {
    Parser::DepthGuard guard(p_);
    std::unique_ptr<QueryExpr> q = UnionLevel();
    if (p_.IsWord("ORDER") && p_.IsWord("BY", 1)) {
      if (!q->order_by.empty()) p_.Fail();
      p_.Next();
      p_.Next();
      q->order_by = p_.ParseOrderItems();
      p_.ParseOffsetFetch(*q);
    }
    return q;
  }

  std::vector<TableRefPtr> FromList() {
    std::vector<TableRefPtr> out;
    do out.push_back(TableSource());
    while (p_.AcceptOp(","));
    return out;
  }

 private:
  static std::unique_ptr<QueryExpr> Combine(ast::SetOp op, std::unique_ptr<QueryExpr> l,
                                            std::unique_ptr<QueryExpr> r) {
    auto q = std::make_unique<QueryExpr>();
    q->line = l->line;
    q->op = op;
    q->left = std::move(l);
    q->right = std::move(r);
    return q;
  }

  std::unique_ptr<QueryExpr> UnionLevel() {
    std::unique_ptr<QueryExpr> q = IntersectLevel();
    while (true) {
      ast::SetOp op;
      if (p_.AcceptWord("UNION")) {
        op = p_.AcceptWord("ALL") ? ast::SetOp::kUnionAll : ast::SetOp::kUnion;
      } else if (p_.AcceptWord("EXCEPT")) {
        op = ast::SetOp::kExcept;
      } else {
        return q;
      }
      q = Combine(op, std::move(q), IntersectLevel());
    }
  }

  std::unique_ptr<QueryExpr> IntersectLevel() {
    std::unique_ptr<QueryExpr> q = Primary();
    while (p_.AcceptWord("INTERSECT")) q = Combine(ast::SetOp::kIntersect, std::move(q), Primary());
    return q;
  }

  std::unique_ptr<QueryExpr> Primary() {
    if (p_.AcceptOp("(")) {
      std::unique_ptr<QueryExpr> q = Query();
      p_.ExpectOp(")");
      return q;
    }
    auto q = std::make_unique<QueryExpr>();
    q->line = p_.Peek().line;
    q->block = Block();
    return q;
  }

  std::unique_ptr<ast::QuerySpec> Block() {
    auto s = std::make_unique<ast::QuerySpec>();
    s->line = p_.Peek().line;
    p_.ExpectWord("SELECT");
    if (p_.AcceptWord("DISTINCT")) {
      s->distinct = true;
    } else {
      p_.AcceptWord("ALL");
    }
    if (p_.AcceptWord("TOP")) {
      s->top = p_.ParseTop();
      s->top_percent = p_.AcceptWord("PERCENT");
      if (p_.IsWord("WITH") && p_.IsWord("TIES", 1)) {
        p_.Next();
        p_.Next();
        s->top_with_ties = true;
      }
    }
    do s->items.push_back(Item());
    while (p_.AcceptOp(","));
    if (p_.AcceptWord("INTO")) s->into = p_.ParseObjectName();
    if (p_.AcceptWord("FROM")) s->from = FromList();
    if (p_.AcceptWord("WHERE")) s->where = p_.ParseExpr();
    if (p_.IsWord("GROUP") && p_.IsWord("BY", 1)) {
      p_.Next();
      p_.Next();
      do s->group_by.push_back(p_.ParseExpr());
      while (p_.AcceptOp(","));
    }
    if (p_.AcceptWord("HAVING")) s->having = p_.ParseExpr();
    return s;
  }

 public:
  // One item of a select list (also of an OUTPUT clause).
  ast::SelectItem Item() {
    ast::SelectItem item;
    const Token& t = p_.Peek();
    if (p_.IsOp("*")) {
      auto star = std::make_unique<ast::StarExpr>();
      star->line = p_.Next().line;
      item.expr = std::move(star);
      return item;
    }
    // t.*, schema.t.*
    std::size_t i = 0;
    while (p_.IsIdentifier(i) && p_.IsOp(".", i + 1)) i += 2;
    if (i > 0 && p_.IsOp("*", i)) {
      auto star = std::make_unique<ast::StarExpr>();
      star->line = t.line;
      while (!p_.IsOp("*")) {
        star->qualifier.push_back(p_.ParseIdentifier());
        p_.ExpectOp(".");
      }
      p_.Next();
      item.expr = std::move(star);
      return item;
    }
    if (t.kind == TokenKind::kVariable) {
      auto compound = CompoundAssignment(p_.Peek(1));
      if (compound || p_.IsOp("=", 1)) {
        item.assign_variable = p_.Next().text;
        item.assign_compound = compound;
        p_.Next();
        item.expr = p_.ParseExpr();
        return item;
      }
    }
    if ((p_.IsIdentifier() || t.kind == TokenKind::kString) && p_.IsOp("=", 1)) {
      item.alias = p_.Next().value;
      p_.Next();
      item.expr = p_.ParseExpr();
      return item;
    }
    item.expr = p_.ParseExpr();
    if (p_.AcceptWord("AS")) {
      if (p_.Peek().kind == TokenKind::kString) {
        item.alias = p_.Next().value;
      } else {
        item.alias = p_.ParseIdentifier();
      }
    } else if (p_.IsIdentifier() || p_.Peek().kind == TokenKind::kString) {
      item.alias = p_.Next().value;
    }
    return item;
  }

 private:
  TableRefPtr TableSource() {
    Parser::DepthGuard guard(p_);
    TableRefPtr left = TablePrimary();
    while (true) {
      ast::JoinType type;
      const int line = p_.Peek().line;
      if (p_.AcceptWord("JOIN")) {
        type = ast::JoinType::kInner;
      } else if (p_.IsWord("INNER")) {
        p_.Next();
        p_.ExpectWord("JOIN");
        type = ast::JoinType::kInner;
      } else if (p_.IsWord("LEFT") || p_.IsWord("RIGHT") || p_.IsWord("FULL")) {
        const std::string w = p_.Next().Upper();
        type = w == "LEFT" ? ast::JoinType::kLeft
                           : (w == "RIGHT" ? ast::JoinType::kRight : ast::JoinType::kFull);
        p_.AcceptWord("OUTER");
        p_.ExpectWord("JOIN");
      } else if (p_.IsWord("CROSS") && p_.IsWord("JOIN", 1)) {
        p_.Next();
        p_.Next();
        type = ast::JoinType::kCross;
      } else if ((p_.IsWord("CROSS") || p_.IsWord("OUTER")) && p_.IsWord("APPLY", 1)) {
        type =
            p_.Next().Upper() == "CROSS" ? ast::JoinType::kCrossApply : ast::JoinType::kOuterApply;
        p_.Next();
      } else {
        return left;
      }
      auto j = std::make_unique<ast::JoinRef>();
      j->line = line;
      j->type = type;
      j->left = std::move(left);
      j->right = TablePrimary();
      if (type != ast::JoinType::kCross && type != ast::JoinType::kCrossApply &&
          type != ast::JoinType::kOuterApply) {
        p_.ExpectWord("ON");
        j->on = p_.ParseExpr();
      }
      left = std::move(j);
    }
  }

  TableRefPtr TablePrimary() { return p_.ParseTableOperators(TableOperand()); }

  TableRefPtr TableOperand() {
    const int line = p_.Peek().line;
    if (p_.IsOp("(")) {
      if (p_.IsWord("SELECT", 1)) return Derived(line);
      if (p_.IsWord("VALUES", 1)) return ValuesTable(line);
      if (p_.StartsQuery()) {
        TableRefPtr d;
        if (p_.Attempt(Parser::AttemptSite::kDerivedTable, [&] { d = Derived(line); })) return d;
      }
      Parser::DepthGuard guard(p_);
      p_.Next();
      TableRefPtr t = TableSource();
      p_.ExpectOp(")");
      return t;
    }
    auto t = std::make_unique<ast::NamedTableRef>();
    t->line = line;
    t->name = p_.ParseObjectName();
    if (p_.IsOp("(") && !IsBareTableHint(p_.Peek(1))) {
      Parser::DepthGuard guard(p_);
      p_.Next();
      t->is_call = true;
      if (!p_.AcceptOp(")")) {
        do t->args.push_back(p_.ParseExpr());
        while (p_.AcceptOp(","));
        p_.ExpectOp(")");
      }
    }
    if (p_.AcceptWord("AS")) {
      t->alias = p_.ParseIdentifier();
    } else if (p_.IsIdentifier()) {
      t->alias = p_.ParseIdentifier();
    }
    if (p_.IsWord("WITH") && p_.IsOp("(", 1)) {
      p_.Next();
      p_.Next();
      do t->hints.push_back(Hint());
      while (p_.AcceptOp(","));
      p_.ExpectOp(")");
    } else if (p_.IsOp("(") && IsBareTableHint(p_.Peek(1))) {
      p_.Next();
      do t->hints.push_back(Hint());
      while (p_.AcceptOp(","));
      p_.ExpectOp(")");
    }
    return t;
  }

  std::string Hint() {
    const Token& t = p_.Peek();
    if (t.kind != TokenKind::kWord) p_.Fail();
    std::string hint = p_.Next().Upper();
    if (hint == "INDEX" && p_.AcceptOp("(")) {
      const Token& ix = p_.Peek();
      if (ix.kind != TokenKind::kNumber && !p_.IsIdentifier()) p_.Fail();
      hint += "(" + std::string(p_.Next().text) + ")";
      p_.ExpectOp(")");
    }
    return hint;
  }

  // (VALUES (a, b), (c, d)) [AS] alias [(columns)]: a table value constructor, read as the UNION
  // ALL of one SELECT per row, whose columns it types as UNION ALL types them.
  TableRefPtr ValuesTable(int line) {
    auto d = std::make_unique<ast::DerivedTableRef>();
    d->line = line;
    Parser::DepthGuard guard(p_);
    p_.ExpectOp("(");
    p_.ExpectWord("VALUES");
    do {
      auto block = std::make_unique<ast::QuerySpec>();
      block->line = p_.Peek().line;
      p_.ExpectOp("(");
      do {
        ast::SelectItem item;
        item.expr = p_.ParseExpr();
        block->items.push_back(std::move(item));
      } while (p_.AcceptOp(","));
      p_.ExpectOp(")");
      auto row = std::make_unique<ast::QueryExpr>();
      row->line = block->line;
      row->block = std::move(block);
      if (!d->query) {
        d->query = std::move(row);
      } else {
        auto all = std::make_unique<ast::QueryExpr>();
        all->line = d->query->line;
        all->op = ast::SetOp::kUnionAll;
        all->left = std::move(d->query);
        all->right = std::move(row);
        d->query = std::move(all);
      }
    } while (p_.AcceptOp(","));
    p_.ExpectOp(")");
    p_.AcceptWord("AS");
    d->alias = p_.ParseIdentifier();
    if (p_.IsOp("(")) d->column_aliases = p_.ParseIdentifierList();
    return d;
  }

  TableRefPtr Derived(int line) {
    auto d = std::make_unique<ast::DerivedTableRef>();
    d->line = line;
    p_.ExpectOp("(");
    d->query = Query();
    p_.ExpectOp(")");
    p_.AcceptWord("AS");
    d->alias = p_.ParseIdentifier();
    if (p_.IsOp("(")) d->column_aliases = p_.ParseIdentifierList();
    return d;
  }

  Parser& p_;
};

}  // namespace

std::unique_ptr<ast::QueryExpr> Parser::ParseQuery() {
  return QueryParser(*this).Query();
}

bool Parser::StartsQuery() const {
  std::size_t i = 0;
  while (IsOp("(", i)) ++i;
  return IsWord("SELECT", i);
}

std::vector<ast::TableRefPtr> Parser::ParseFromList() {
  return QueryParser(*this).FromList();
}

ast::SelectItem Parser::ParseSelectItem() {
  return QueryParser(*this).Item();
}

ast::StmtPtr Parser::ParseSelect() {
  auto s = std::make_unique<ast::SelectStmt>();
  s->query = ParseQuery();
  s->max_recursion = ParseOptionClause();
  return s;
}

}  // namespace engine::parser
