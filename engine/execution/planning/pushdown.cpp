// Conditions of a block moved into a view it reads (planning/pushdown.h).
#include "engine/execution/planning/pushdown.h"

#include <functional>

#include "engine/common/ascii.h"
#include "engine/execution/binding/binder.h"
#include "engine/parser/parser.h"
#include "engine/types/operations.h"

namespace engine {

namespace {

// The column of the view a name reads, or -1 when it reads something else.
struct ViewNames {
  const std::string& exposed;
  bool only_source;
  const std::vector<std::string>& names;

  int Column(const ast::ColumnRef& c) const {
    if (c.parts.size() > 2) return -1;
    if (c.parts.size() == 2 && CompareText(c.parts[0], exposed) != 0) return -1;
    if (c.parts.size() == 1 && !only_source) return -1;
    for (size_t i = 0; i < names.size(); ++i) {
      if (CompareText(names[i], c.column()) == 0) return static_cast<int>(i);
    }
    return -1;
  }
};

template <class T>
std::unique_ptr<T> Node(const ast::Expr& like) {
  auto n = std::make_unique<T>();
  n->line = like.line;
  return n;
}

// A copy of a condition with each of the view's columns replaced by `column(i)`; null when the
// condition reads anything but the view's columns, constants and variables, or holds a form not
// copied here (subqueries, function calls, CASE, CAST).
ast::ExprPtr Rewrite(const ast::Expr& e, const ViewNames& view,
                     const std::function<ast::ExprPtr(int)>& column) {
  auto sub = [&](const ast::ExprPtr& x) -> ast::ExprPtr {
    return x ? Rewrite(*x, view, column) : nullptr;
  };
  switch (e.kind()) {
    case ast::ExprKind::kLiteral: {
      const auto& l = e.As<ast::Literal>();
      if (l.type == ast::Literal::Type::kDefault) return nullptr;
      auto n = Node<ast::Literal>(e);
      n->type = l.type;
      n->text = l.text;
      return n;
    }
    case ast::ExprKind::kVariable: {
      auto n = Node<ast::VariableRef>(e);
      n->name = e.As<ast::VariableRef>().name;
      return n;
    }
    case ast::ExprKind::kColumn: {
      int i = view.Column(e.As<ast::ColumnRef>());
      return i < 0 ? nullptr : column(i);
    }
    case ast::ExprKind::kUnary: {
      const auto& u = e.As<ast::UnaryExpr>();
      auto n = Node<ast::UnaryExpr>(e);
      n->op = u.op;
      n->operand = sub(u.operand);
      return n->operand ? std::move(n) : nullptr;
    }
    case ast::ExprKind::kBinary: {
      // Conditions are short; a long run of terms is simply not moved.
      const auto& b = e.As<ast::BinaryExpr>();
      if (b.left->kind() == ast::ExprKind::kBinary &&
          b.left->As<ast::BinaryExpr>().left->kind() == ast::ExprKind::kBinary) {
        int depth = 0;
        for (const ast::Expr* x = &e; x->kind() == ast::ExprKind::kBinary;
             x = x->As<ast::BinaryExpr>().left.get()) {
          if (++depth > 32) return nullptr;
        }
      }
      auto n = Node<ast::BinaryExpr>(e);
      n->op = b.op;
      n->left = sub(b.left);
      n->right = n->left ? sub(b.right) : nullptr;
      return n->right ? std::move(n) : nullptr;
    }
    case ast::ExprKind::kIsNull: {
      const auto& i = e.As<ast::IsNullExpr>();
      auto n = Node<ast::IsNullExpr>(e);
      n->negated = i.negated;
      n->operand = sub(i.operand);
      return n->operand ? std::move(n) : nullptr;
    }
    case ast::ExprKind::kBetween: {
      const auto& b = e.As<ast::BetweenExpr>();
      auto n = Node<ast::BetweenExpr>(e);
      n->negated = b.negated;
      n->operand = sub(b.operand);
      n->low = sub(b.low);
      n->high = sub(b.high);
      return n->operand && n->low && n->high ? std::move(n) : nullptr;
    }
    case ast::ExprKind::kLike: {
      const auto& l = e.As<ast::LikeExpr>();
      auto n = Node<ast::LikeExpr>(e);
      n->negated = l.negated;
      n->operand = sub(l.operand);
      n->pattern = sub(l.pattern);
      n->escape = sub(l.escape);
      if (l.escape && !n->escape) return nullptr;
      return n->operand && n->pattern ? std::move(n) : nullptr;
    }
    case ast::ExprKind::kIn: {
      const auto& in = e.As<ast::InExpr>();
      if (in.subquery) return nullptr;
      auto n = Node<ast::InExpr>(e);
      n->negated = in.negated;
      n->operand = sub(in.operand);
      if (!n->operand) return nullptr;
      for (const auto& item : in.list) {
        n->list.push_back(sub(item));
        if (!n->list.back()) return nullptr;
      }
      return n;
    }
    default:
      return nullptr;
  }
}

// The blocks of a query made of one block or of blocks joined by UNION ALL, in order; false for
// any other shape.
bool UnionAllBlocks(const ast::QueryExpr& q, std::vector<const ast::QuerySpec*>* out) {
  std::vector<const ast::QueryExpr*> pending{&q};
  while (!pending.empty()) {
    const ast::QueryExpr* x = pending.back();
    pending.pop_back();
    if (x->with || x->offset || !x->order_by.empty()) return false;
    if (x->op == ast::SetOp::kNone) {
      out->push_back(x->block.get());
    } else if (x->op == ast::SetOp::kUnionAll) {
      pending.push_back(x->right.get());
      pending.push_back(x->left.get());
    } else {
      return false;
    }
  }
  return true;
}

// Whether filtering a block's rows before its select list gives the rows its select list would
// give filtered after.
bool FiltersThrough(const ast::QuerySpec& s, size_t columns) {
  if (s.top || !s.group_by.empty() || s.having || !s.into.name.empty() || s.from.empty() ||
      s.items.size() < columns) {
    return false;
  }
  for (const auto& item : s.items) {
    if (item.expr->kind() == ast::ExprKind::kStar || !item.assign_variable.empty()) return false;
    if (ContainsAggregate(*item.expr)) return false;
    if (AnyCall(*item.expr, [](const ast::FunctionCall& f) { return f.over != nullptr; })) {
      return false;
    }
  }
  return true;
}

// A block's select-list item that is a scalar subquery, copied (by printing and parsing it again)
// for a condition moved into the block; null when the subquery may give another value each time
// it runs (NEWID, RAND), so that evaluating it twice could disagree with itself.
ast::ExprPtr CopySubqueryItem(const ast::Expr& item) {
  std::string text = item.ToString();
  const std::string upper = UpperAscii(text);
  for (const char* changing : {"NEWID", "NEWSEQUENTIALID", "RAND", "CRYPT_GEN_RANDOM"}) {
    if (upper.find(changing) != std::string::npos) return nullptr;
  }
  ast::Batch batch;
  try {
    batch = ParseBatch("SELECT " + text);
  } catch (const SqlError&) {
    return nullptr;
  }
  if (batch.statements.size() != 1 || batch.statements[0]->kind() != ast::StmtKind::kSelect) {
    return nullptr;
  }
  auto& select = batch.statements[0]->As<ast::SelectStmt>();
  if (!select.query || select.query->op != ast::SetOp::kNone || !select.query->block ||
      select.query->block->items.size() != 1) {
    return nullptr;
  }
  ast::ExprPtr copy = std::move(select.query->block->items[0].expr);
  if (!copy || copy->kind() != ast::ExprKind::kSubquery) return nullptr;
  return copy;
}

ast::TypeName TypeNameOf(const SqlType& t) {
  ast::TypeName n;
  std::string text = t.ToString();
  size_t open = text.find('(');
  n.name = text.substr(0, open);
  if (open != std::string::npos) {
    std::string args = text.substr(open + 1, text.size() - open - 2);
    for (size_t start = 0;;) {
      size_t comma = args.find(',', start);
      n.args.push_back(args.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return n;
}

}  // namespace

void PushIntoView(const ast::QueryExpr& q, const std::string& exposed, bool only_source,
                  const std::vector<std::string>& names, const std::vector<SqlType>& types,
                  const std::vector<const ast::Expr*>& conjuncts, PushedConditions* out) {
  std::vector<const ast::QuerySpec*> blocks;
  if (conjuncts.empty() || !UnionAllBlocks(q, &blocks)) return;
  // Blocks joined by UNION ALL give their values in the union's types: a moved condition compares
  // them converted as the reader does.
  const bool convert = blocks.size() > 1;
  const ViewNames view{exposed, only_source, names};
  for (const ast::QuerySpec* block : blocks) {
    if (!FiltersThrough(*block, names.size())) continue;
    std::function<ast::ExprPtr(int)> column = [&](int i) -> ast::ExprPtr {
      const ast::Expr& item = *block->items[static_cast<size_t>(i)].expr;
      ast::ExprPtr c;
      if (item.kind() == ast::ExprKind::kColumn) {
        auto ref = Node<ast::ColumnRef>(item);
        ref->parts = item.As<ast::ColumnRef>().parts;
        c = std::move(ref);
      } else if (item.kind() == ast::ExprKind::kSubquery) {
        c = CopySubqueryItem(item);
      }
      if (!c) return nullptr;
      if (!convert || types[static_cast<size_t>(i)].IsLob()) return c;
      auto cast = Node<ast::CastExpr>(item);
      cast->operand = std::move(c);
      cast->type = TypeNameOf(types[static_cast<size_t>(i)]);
      return cast;
    };
    for (const ast::Expr* e : conjuncts) {
      ast::ExprPtr moved = Rewrite(*e, view, column);
      if (!moved) continue;
      out->by_block.emplace_back(block, moved.get());
      out->owned.push_back(std::move(moved));
    }
  }
}

}  // namespace engine
