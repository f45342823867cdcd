// Expressions, by SQL Server's operator precedence (loosest first): OR; AND; NOT; comparisons,
// IS NULL, BETWEEN, LIKE, IN; + - & ^ |; * / %; unary - + ~; primaries.
#include <array>

#include "engine/common/date_part_functions.h"
#include "engine/common/error.h"
#include "engine/parser/parser_impl.h"

namespace engine::parser {
namespace {

using ast::BinaryOp;
using ast::ExprPtr;

ExprPtr MakeBinary(BinaryOp op, ExprPtr l, ExprPtr r) {
  auto b = std::make_unique<ast::BinaryExpr>();
  b->line = l->line;
  b->op = op;
  b->left = std::move(l);
  b->right = std::move(r);
  return b;
}

std::optional<BinaryOp> ComparisonOp(const Token& t) {
  if (t.kind != TokenKind::kOperator) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, BinaryOp>, 9> kOps = {{
      {"=", BinaryOp::kEq},
      {"<>", BinaryOp::kNe},
      {"!=", BinaryOp::kNe},
      {"<", BinaryOp::kLt},
      {"<=", BinaryOp::kLe},
      {">", BinaryOp::kGt},
      {">=", BinaryOp::kGe},
      {"!<", BinaryOp::kNotLt},
      {"!>", BinaryOp::kNotGt},
  }};
  for (const auto& [text, op] : kOps)
    if (t.text == text) return op;
  return std::nullopt;
}

bool IsNiladicFunction(const std::string& upper) {
  return upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_USER" || upper == "SESSION_USER" ||
         upper == "SYSTEM_USER" || upper == "USER";
}

class ExpressionParser {
 public:
  explicit ExpressionParser(Parser& p) : p_(p) {}

  ExprPtr Or() {
    ExprPtr e = And();
    while (p_.AcceptWord("OR")) e = MakeBinary(BinaryOp::kOr, std::move(e), And());
    return e;
  }

  ExprPtr And() {
    ExprPtr e = Not();
    while (p_.AcceptWord("AND")) e = MakeBinary(BinaryOp::kAnd, std::move(e), Not());
    return e;
  }

  ExprPtr Not() {
    if (!p_.IsWord("NOT")) return Comparison();
    Parser::DepthGuard guard(p_);
    auto u = std::make_unique<ast::UnaryExpr>();
    u->line = p_.Next().line;
    u->op = ast::UnaryOp::kNot;
    u->operand = Not();
    return u;
  }

  ExprPtr Comparison() {
    ExprPtr e = Additive();
    while (true) {
      if (auto op = ComparisonOp(p_.Peek())) {
        p_.Next();
        if (p_.IsOp("(", 1) && (p_.IsWord("ALL") || p_.IsWord("ANY") || p_.IsWord("SOME"))) {
          e = Quantified(*op, std::move(e));
          continue;
        }
        e = MakeBinary(*op, std::move(e), Additive());
        continue;
      }
      if (p_.IsWord("IS")) {
        p_.Next();
        auto n = std::make_unique<ast::IsNullExpr>();
        n->line = e->line;
        n->negated = p_.AcceptWord("NOT");
        p_.ExpectWord("NULL");
        n->operand = std::move(e);
        e = std::move(n);
        continue;
      }
      const bool negated = p_.IsWord("NOT") &&
                           (p_.IsWord("BETWEEN", 1) || p_.IsWord("LIKE", 1) || p_.IsWord("IN", 1));
      if (negated) p_.Next();
      if (p_.AcceptWord("BETWEEN")) {
        auto b = std::make_unique<ast::BetweenExpr>();
        b->line = e->line;
        b->negated = negated;
        b->operand = std::move(e);
        b->low = Additive();
        p_.ExpectWord("AND");
        b->high = Additive();
        e = std::move(b);
      } else if (p_.AcceptWord("LIKE")) {
        auto l = std::make_unique<ast::LikeExpr>();
        l->line = e->line;
        l->negated = negated;
        l->operand = std::move(e);
        l->pattern = Additive();
        if (p_.AcceptWord("ESCAPE")) l->escape = Additive();
        e = std::move(l);
      } else if (p_.AcceptWord("IN")) {
        e = In(std::move(e), negated);
      } else {
        return e;
      }
    }
  }

  // After a comparison operator: ALL|ANY|SOME (subquery).
  ExprPtr Quantified(BinaryOp op, ExprPtr operand) {
    auto q = std::make_unique<ast::QuantifiedExpr>();
    q->line = operand->line;
    q->op = op;
    const std::string word = p_.Next().Upper();
    q->quantifier = word == "ALL"   ? ast::Quantifier::kAll
                    : word == "ANY" ? ast::Quantifier::kAny
                                    : ast::Quantifier::kSome;
    q->operand = std::move(operand);
    p_.ExpectOp("(");
    if (!p_.StartsQuery()) p_.Fail();
    q->subquery = p_.ParseQuery();
    p_.ExpectOp(")");
    return q;
  }

  ExprPtr In(ExprPtr operand, bool negated) {
    auto in = std::make_unique<ast::InExpr>();
    in->line = operand->line;
    in->negated = negated;
    in->operand = std::move(operand);
    p_.ExpectOp("(");
    if (p_.IsWord("SELECT")) {
      in->subquery = p_.ParseQuery();
      p_.ExpectOp(")");
      return in;
    }
    if (p_.StartsQuery() && p_.Attempt(Parser::AttemptSite::kInSubquery, [&] {
          in->subquery = p_.ParseQuery();
          p_.ExpectOp(")");
        })) {
      return in;
    }
    in->subquery.reset();
    do in->list.push_back(p_.ParseExpr());
    while (p_.AcceptOp(","));
    p_.ExpectOp(")");
    // x IN ((SELECT ...)) is the subquery form written with extra parentheses.
    if (in->list.size() == 1 && in->list[0]->kind() == ast::ExprKind::kSubquery) {
      in->subquery = std::move(in->list[0]->As<ast::SubqueryExpr>().query);
      in->list.clear();
    }
    return in;
  }

  ExprPtr Additive() {
    ExprPtr e = Multiplicative();
    while (true) {
      BinaryOp op;
      if (p_.IsOp("+")) {
        op = BinaryOp::kAdd;
      } else if (p_.IsOp("-")) {
        op = BinaryOp::kSub;
      } else if (p_.IsOp("&")) {
        op = BinaryOp::kBitAnd;
      } else if (p_.IsOp("^")) {
        op = BinaryOp::kBitXor;
      } else if (p_.IsOp("|")) {
        op = BinaryOp::kBitOr;
      } else {
        return e;
      }
      p_.Next();
      e = MakeBinary(op, std::move(e), Multiplicative());
    }
  }

  ExprPtr Multiplicative() {
    ExprPtr e = Unary();
    while (true) {
      BinaryOp op;
      if (p_.IsOp("*")) {
        op = BinaryOp::kMul;
      } else if (p_.IsOp("/")) {
        op = BinaryOp::kDiv;
      } else if (p_.IsOp("%")) {
        op = BinaryOp::kMod;
      } else {
        return e;
      }
      p_.Next();
      e = MakeBinary(op, std::move(e), Unary());
    }
  }

  ExprPtr Unary() {
    ast::UnaryOp op;
    if (p_.IsOp("-")) {
      op = ast::UnaryOp::kMinus;
    } else if (p_.IsOp("+")) {
      op = ast::UnaryOp::kPlus;
    } else if (p_.IsOp("~")) {
      op = ast::UnaryOp::kBitNot;
    } else {
      return Primary();
    }
    Parser::DepthGuard guard(p_);
    auto u = std::make_unique<ast::UnaryExpr>();
    u->line = p_.Next().line;
    u->op = op;
    u->operand = Unary();
    return u;
  }

  ExprPtr Primary() {
    const Token& t = p_.Peek();
    switch (t.kind) {
      case TokenKind::kNumber:
        return MakeLiteral(ast::Literal::Type::kNumber, p_.Next().text, t.line);
      case TokenKind::kMoney:
        return MakeLiteral(ast::Literal::Type::kMoney, p_.Next().text, t.line);
      case TokenKind::kString:
        return MakeLiteral(ast::Literal::Type::kString, p_.Next().value, t.line);
      case TokenKind::kUnicodeString:
        return MakeLiteral(ast::Literal::Type::kUnicodeString, p_.Next().value, t.line);
      case TokenKind::kBinary:
        return MakeLiteral(ast::Literal::Type::kBinary, p_.Next().text, t.line);
      case TokenKind::kVariable: {
        auto v = std::make_unique<ast::VariableRef>();
        v->line = t.line;
        v->name = p_.Next().text;
        return v;
      }
      case TokenKind::kOperator:
        if (t.text == "(") return Parenthesized();
        p_.Fail();
      case TokenKind::kQuotedIdentifier:
        return Name();
      case TokenKind::kWord:
        return Word();
      case TokenKind::kEnd:
        break;
    }
    p_.Fail();
  }

 private:
  ExprPtr MakeLiteral(ast::Literal::Type type, std::string_view text, int line) {
    auto l = std::make_unique<ast::Literal>();
    l->line = line;
    l->type = type;
    l->text = text;
    return l;
  }

  ExprPtr Parenthesized() {
    const int line = p_.Peek().line;
    // "(SELECT ...)" can only be a subquery; "((SELECT 1) + 2)" opens an expression.
    auto subquery = [&] {
      auto s = std::make_unique<ast::SubqueryExpr>();
      s->line = line;
      p_.ExpectOp("(");
      s->query = p_.ParseQuery();
      p_.ExpectOp(")");
      return s;
    };
    if (p_.IsWord("SELECT", 1)) return subquery();
    if (p_.StartsQuery()) {
      std::unique_ptr<ast::SubqueryExpr> s;
      if (p_.Attempt(Parser::AttemptSite::kScalarSubquery, [&] { s = subquery(); })) return s;
    }
    p_.ExpectOp("(");
    ExprPtr e = p_.ParseExpr();
    p_.ExpectOp(")");
    return e;
  }

  ExprPtr Word() {
    const Token& t = p_.Peek();
    const std::string& u = t.Upper();
    if (u == "NULL") {
      p_.Next();
      auto l = std::make_unique<ast::Literal>();
      l->line = t.line;
      return l;
    }
    if (u == "CASE") return Case();
    if (u == "CAST") {
      if (p_.IsOp("(", 1)) return Cast();
    }
    if (u == "CONVERT") return Convert();
    if ((u == "TRY_CAST" || u == "TRY_CONVERT") && p_.IsOp("(", 1)) {
      ExprPtr e = u == "TRY_CAST" ? Cast() : Convert();
      static_cast<ast::CastExpr&>(*e).is_try = true;
      return e;
    }
    if (u == "TRIM" && p_.IsOp("(", 1)) return Trim();
    if (u == "EXISTS") {
      auto e = std::make_unique<ast::ExistsExpr>();
      e->line = p_.Next().line;
      p_.ExpectOp("(");
      e->subquery = p_.ParseQuery();
      p_.ExpectOp(")");
      return e;
    }
    if (IsNiladicFunction(u)) {
      auto f = std::make_unique<ast::FunctionCall>();
      f->line = t.line;
      f->name.name = p_.Next().text;
      f->niladic = true;
      return f;
    }
    // UPDATE(column) tests, inside a trigger, whether the statement wrote the column.
    if ((u == "LEFT" || u == "RIGHT" || u == "COALESCE" || u == "NULLIF" || u == "UPDATE") &&
        p_.IsOp("(", 1)) {
      ast::ObjectName n;
      n.name = p_.Next().text;
      return Call(std::move(n), t.line);
    }
    if (t.reserved) p_.Fail();
    return Name();
  }

  // column, t.column, or a function call f(...), dbo.f(...).
  ExprPtr Name() {
    const int line = p_.Peek().line;
    std::vector<std::string> parts;
    parts.push_back(p_.ParseIdentifier());
    while (p_.IsOp(".") && p_.IsIdentifier(1)) {
      p_.Next();
      parts.push_back(p_.ParseIdentifier());
    }
    if (p_.IsOp("(")) {
      if (parts.size() > 4) p_.Fail();
      ast::ObjectName n;
      n.name = parts.back();
      if (parts.size() >= 2) n.schema = parts[parts.size() - 2];
      if (parts.size() >= 3) n.database = parts[parts.size() - 3];
      if (parts.size() >= 4) n.server = parts[0];
      return Call(std::move(n), line);
    }
    auto c = std::make_unique<ast::ColumnRef>();
    c->line = line;
    c->parts = std::move(parts);
    return c;
  }

  ExprPtr Call(ast::ObjectName name, int line) {
    Parser::DepthGuard guard(p_);
    auto f = std::make_unique<ast::FunctionCall>();
    f->line = line;
    f->name = std::move(name);
    p_.ExpectOp("(");
    if (p_.AcceptOp(")")) {
      if (p_.IsWord("OVER")) f->over = p_.ParseOverClause();
      return f;
    }
    if (p_.IsOp("*")) {
      auto s = std::make_unique<ast::StarExpr>();
      s->line = p_.Next().line;
      f->args.push_back(std::move(s));
      p_.ExpectOp(")");
      if (p_.IsWord("OVER")) f->over = p_.ParseOverClause();
      return f;
    }
    if (p_.AcceptWord("DISTINCT")) f->distinct = true;
    if (f->name.schema.empty() && IsDatePartFunction(UpperAscii(f->name.name))) {
      // The date part is a keyword (dd, month, dw, ...), kept as a one-part column name.
      auto part = std::make_unique<ast::ColumnRef>();
      part->line = p_.Peek().line;
      part->parts.push_back(p_.ParseIdentifier());
      f->args.push_back(std::move(part));
      if (!p_.AcceptOp(",")) {
        p_.ExpectOp(")");
        if (p_.IsWord("OVER")) f->over = p_.ParseOverClause();
        return f;
      }
    }
    do {
      if (p_.IsWord("DEFAULT") && (p_.IsOp(",", 1) || p_.IsOp(")", 1))) {
        auto d = std::make_unique<ast::Literal>();
        d->line = p_.Next().line;
        d->type = ast::Literal::Type::kDefault;
        f->args.push_back(std::move(d));
      } else {
        f->args.push_back(p_.ParseExpr());
      }
    } while (p_.AcceptOp(","));
    p_.ExpectOp(")");
    if (p_.IsWord("WITHIN") && p_.IsWord("GROUP", 1)) {
      p_.Next();
      p_.Next();
      p_.ExpectOp("(");
      p_.ExpectWord("ORDER");
      p_.ExpectWord("BY");
      f->within_group = p_.ParseOrderItems();
      p_.ExpectOp(")");
    }
    if (p_.IsWord("OVER")) f->over = p_.ParseOverClause();
    return f;
  }

  ExprPtr Case() {
    Parser::DepthGuard guard(p_);
    auto c = std::make_unique<ast::CaseExpr>();
    c->line = p_.Next().line;
    if (!p_.IsWord("WHEN")) c->operand = p_.ParseExpr();
    if (!p_.IsWord("WHEN")) p_.Fail();
    while (p_.AcceptWord("WHEN")) {
      ExprPtr when = p_.ParseExpr();
      p_.ExpectWord("THEN");
      c->whens.emplace_back(std::move(when), p_.ParseExpr());
    }
    if (p_.AcceptWord("ELSE")) c->else_expr = p_.ParseExpr();
    p_.ExpectWord("END");
    return c;
  }

  // TRIM(text) or TRIM(characters FROM text): a call of TRIM with one argument or two (the
  // characters first).
  ExprPtr Trim() {
    Parser::DepthGuard guard(p_);
    auto f = std::make_unique<ast::FunctionCall>();
    f->line = p_.Peek().line;
    f->name.name = p_.Next().text;
    p_.ExpectOp("(");
    f->args.push_back(p_.ParseExpr());
    if (p_.AcceptWord("FROM")) f->args.push_back(p_.ParseExpr());
    p_.ExpectOp(")");
    return f;
  }

  ExprPtr Cast() {
    Parser::DepthGuard guard(p_);
    auto c = std::make_unique<ast::CastExpr>();
    c->line = p_.Next().line;
    p_.ExpectOp("(");
    c->operand = p_.ParseExpr();
    p_.ExpectWord("AS");
    c->type = p_.ParseType();
    p_.ExpectOp(")");
    return c;
  }

  ExprPtr Convert() {
    Parser::DepthGuard guard(p_);
    auto c = std::make_unique<ast::CastExpr>();
    c->line = p_.Next().line;
    c->is_convert = true;
    p_.ExpectOp("(");
    c->type = p_.ParseType();
    p_.ExpectOp(",");
    c->operand = p_.ParseExpr();
    if (p_.AcceptOp(",")) c->style = p_.ParseExpr();
    p_.ExpectOp(")");
    return c;
  }

  Parser& p_;
};

}  // namespace

ast::ExprPtr Parser::ParseExpr() {
  DepthGuard guard(*this);
  ExpressionParser e(*this);
  // A lone constant in a list (the usual VALUES item) needs none of the operator levels.
  switch (Peek().kind) {
    case TokenKind::kNumber:
    case TokenKind::kMoney:
    case TokenKind::kString:
    case TokenKind::kUnicodeString:
    case TokenKind::kBinary:
      if (IsOp(",", 1) || IsOp(")", 1)) return e.Primary();
      break;
    default:
      break;
  }
  return e.Or();
}

ast::ExprPtr Parser::ParseAdditive() {
  DepthGuard guard(*this);
  return ExpressionParser(*this).Additive();
}

ast::ExprPtr Parser::ParsePrimary() {
  DepthGuard guard(*this);
  return ExpressionParser(*this).Primary();
}

bool Parser::StartsExpression() const {
  const Token& t = Peek();
  switch (t.kind) {
    case TokenKind::kNumber:
    case TokenKind::kMoney:
    case TokenKind::kString:
    case TokenKind::kUnicodeString:
    case TokenKind::kBinary:
    case TokenKind::kVariable:
    case TokenKind::kQuotedIdentifier:
      return true;
    case TokenKind::kOperator:
      return t.text == "(" || t.text == "-" || t.text == "+" || t.text == "~";
    case TokenKind::kWord:
      return !t.reserved || t.Is("NULL") || t.Is("CASE") || t.Is("CONVERT") || t.Is("EXISTS") ||
             t.Is("NOT") || t.Is("COALESCE") || t.Is("NULLIF") || t.Is("LEFT") || t.Is("RIGHT") ||
             t.Is("TRY_CONVERT") || IsNiladicFunction(t.Upper());
    case TokenKind::kEnd:
      return false;
  }
  return false;
}

std::vector<ast::OrderItem> Parser::ParseOrderItems() {
  std::vector<ast::OrderItem> items;
  do {
    ast::OrderItem item;
    item.expr = ParseExpr();
    if (AcceptWord("DESC")) {
      item.descending = true;
    } else {
      AcceptWord("ASC");
    }
    items.push_back(std::move(item));
  } while (AcceptOp(","));
  return items;
}

ast::ExprPtr Parser::ParseTop() {
  if (AcceptOp("(")) {
    ast::ExprPtr e = ParseExpr();
    ExpectOp(")");
    return e;
  }
  if (Peek().kind != TokenKind::kNumber) Fail();
  return ParsePrimary();
}

}  // namespace engine::parser
