/*
 * Turns parsed expressions and queries into bound trees, with names resolved to slots and types
 * worked out. BindQuery adds CTEs and OFFSET around BindQueryExpr, which combines set operations
 * and hands a single block to BindSpec; that binds its clauses through BindExpr, which comes back
 * to BindQuery for subqueries. Scopes are chained by `parent`, and a column found further out
 * marks the scopes between as correlated. Some results travel in members: last_query_correlated_
 * describes the query bound last, so it is read straight after the call, while next_shape_ and
 * cursor_rowid_ are requests that the next BindSpec takes and clears.
 */
#include "engine/execution/binding/binder.h"

#include "engine/common/date_part_functions.h"
#include "engine/common/scope_guard.h"
#include "engine/common/stack_depth.h"
#include "engine/execution/binding/functions/server_identity.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/offset_fetch.h"
#include "engine/parser/parse_errors.h"
#include "engine/types/type_errors.h"

namespace engine {

// Looks up by collation key, so spellings the collation holds equal name the same variable. The
// result is a position in `vars`, or -1 when the name is not declared.
int VariableTable::Find(std::string_view name) const {
  auto it = index.find(CollationKey(name));
  return it == index.end() ? -1 : it->second;
}

// The new position is the size of `vars` before the push, and the variable starts as a NULL of its
// type. Declaring a name again points the index at the new entry and leaves the old one in place,
// so positions already handed out stay valid.
int VariableTable::Declare(std::string name, const SqlType& type) {
  int pos = static_cast<int>(vars.size());
  // Must come before the push below, which moves `name` away.
  index[CollationKey(name)] = pos;
  vars.push_back({std::move(name), type, Value::Null(type)});
  return pos;
}

// Gives 0 for an unknown name, but 0 can also be the stored value of a name whose table does not
// exist yet. A caller that must tell the two apart looks in `tables` itself, as Binder::FindTable
// does.
int VariableTable::FindTable(std::string_view name) const {
  auto it = tables.find(CollationKey(name));
  return it == tables.end() ? 0 : it->second;
}

// Compares exactly, so the caller passes the name in upper case.
bool IsAggregateName(std::string_view n) {
  return n == "COUNT" || n == "COUNT_BIG" || n == "SUM" || n == "AVG" || n == "MIN" || n == "MAX" ||
         n == "STRING_AGG";
}

// Tests a call before its arguments and stops at the first hit. The queries inside IN, EXISTS,
// quantified and scalar subqueries are not entered, since calls there belong to blocks of their
// own; only the operand outside such a query is searched.
bool AnyCall(const ast::Expr& e, const std::function<bool(const ast::FunctionCall&)>& hit) {
  auto any = [&hit](const ast::Expr& x) { return AnyCall(x, hit); };
  switch (e.kind()) {
    case ast::ExprKind::kFunction: {
      const auto& f = e.As<ast::FunctionCall>();
      if (hit(f)) return true;
      if (f.over) {
        for (const auto& p : f.over->partition_by) {
          if (any(*p)) return true;
        }
        for (const auto& o : f.over->order_by) {
          if (any(*o.expr)) return true;
        }
      }
      for (const auto& a : f.args) {
        // An argument may be absent, so the pointer is tested first.
        if (a && any(*a)) return true;
      }
      return false;
    }
    case ast::ExprKind::kUnary:
      return any(*e.As<ast::UnaryExpr>().operand);
    case ast::ExprKind::kBinary: {
      // Down the left spine in a loop: a run of any length costs no stack.
      const ast::Expr* left = &e;
      // For a + b + c this tests c, then b, and leaves the loop with a. Only the right operands
      // and the innermost left one go through recursion.
      for (; left->kind() == ast::ExprKind::kBinary;
           left = left->As<ast::BinaryExpr>().left.get()) {
        if (any(*left->As<ast::BinaryExpr>().right)) return true;
      }
      return any(*left);
    }
    case ast::ExprKind::kIsNull:
      return any(*e.As<ast::IsNullExpr>().operand);
    case ast::ExprKind::kBetween: {
      const auto& b = e.As<ast::BetweenExpr>();
      return any(*b.operand) || any(*b.low) || any(*b.high);
    }
    case ast::ExprKind::kLike: {
      const auto& l = e.As<ast::LikeExpr>();
      return any(*l.operand) || any(*l.pattern);
    }
    case ast::ExprKind::kIn: {
      const auto& in = e.As<ast::InExpr>();
      if (any(*in.operand)) return true;
      for (const auto& a : in.list) {
        if (any(*a)) return true;
      }
      return false;
    }
    case ast::ExprKind::kCase: {
      const auto& c = e.As<ast::CaseExpr>();
      if (c.operand && any(*c.operand)) return true;
      for (const auto& [w, t] : c.whens) {
        if (any(*w) || any(*t)) return true;
      }
      return c.else_expr && any(*c.else_expr);
    }
    case ast::ExprKind::kCast:
      return any(*e.As<ast::CastExpr>().operand);
    case ast::ExprKind::kQuantified:
      return any(*e.As<ast::QuantifiedExpr>().operand);
    default:
      return false;
  }
}

bool ContainsAggregate(const ast::Expr& e) {
  // A windowed aggregate is not one of the block's aggregates; what it reads may hold some.
  return AnyCall(e, [](const ast::FunctionCall& f) {
    // For MAX(x) OVER (ORDER BY SUM(y)) the outer call is refused here, but the walk goes on into
    // the OVER clause and finds SUM(y). A name with a schema is a user function, whatever it is
    // called.
    return !f.over && f.name.schema.empty() && IsAggregateName(UpperAscii(f.name.name));
  });
}

namespace {

// The column an ORDER BY position names, from 1; 0 for a number that names none (a fraction,
// or one too large for any select list).
int OrderPosition(const std::string& text) {
  // Nine digits at most keep std::stoi within int. "1.5" fails on its dot and gives 0; "0" passes
  // and gives 0 as well, which callers turn into -1 and refuse.
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::stoi(text);
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

SqlType ResolveType(const ast::TypeName& t) {
  std::optional<SqlType> st = SqlType::FromName(t.name, t.args);
  if (!st) throw errors::TypeNotFound(t.name);
  return *st;
}

// With `b` left out the node has a single argument, as NOT needs.
BoundExprPtr MakeLogical(BoundKind k, BoundExprPtr a, BoundExprPtr b = nullptr) {
  auto e = std::make_unique<LogicalExpr>(k);
  e->args.push_back(std::move(a));
  if (b) e->args.push_back(std::move(b));
  return e;
}

BoundExprPtr MakeCompare(CompareOp op, BoundExprPtr a, BoundExprPtr b) {
  ComparisonType(a->type, b->type);  // raises when the types do not compare
  auto e = std::make_unique<CompareExpr>(op);
  e->args.push_back(std::move(a));
  e->args.push_back(std::move(b));
  return e;
}

// `l op r` of bound operands.
BoundExprPtr BindBinary(ast::BinaryOp op, BoundExprPtr l, BoundExprPtr r) {
  // An integer constant meeting a decimal takes the precision of its own digits, as SQL Server
  // types literals (1.0 / 3 is decimal(2,1) / decimal(1,0)).
  auto narrow = [](BoundExprPtr& c, const BoundExprPtr& other) {
    // Only an int constant beside a decimal is rewritten. Two integers are left alone, so 1 / 3
    // stays integer division.
    if (c->kind != BoundKind::kConstant || c->type.id != TypeId::kInt) return;
    if (other->type.id != TypeId::kDecimal) return;
    const Value& v = static_cast<ConstantExpr&>(*c).value;
    if (v.is_null()) return;
    int64_t x = v.int_value();
    int digits = 1;
    // Counts decimal digits: 1234 goes 1234, 123, 12, 1 and gives 4, while 0 gives 1. The value is
    // widened to 64 bits first, so negating the smallest int does not overflow.
    for (int64_t a = x < 0 ? -x : x; a >= 10; a /= 10) ++digits;
    c = std::make_unique<ConstantExpr>(ConvertValue(v, SqlType::Decimal(digits, 0)));
  };
  // Both orders are tried because either side may be the constant. At most one call changes
  // anything: the first needs a decimal on the right, the second needs an int there.
  narrow(l, r);
  narrow(r, l);
  auto arith = [&](ArithOp aop) -> BoundExprPtr {
    // The type has to be worked out before the operands are moved into the node.
    SqlType t = ArithmeticResultType(aop, l->type, r->type);
    auto a = std::make_unique<ArithmeticExpr>(t, aop);
    a->args.push_back(std::move(l));
    a->args.push_back(std::move(r));
    return a;
  };
  switch (op) {
    case ast::BinaryOp::kAdd:
      return arith(ArithOp::kAdd);
    case ast::BinaryOp::kSub:
      return arith(ArithOp::kSub);
    case ast::BinaryOp::kMul:
      return arith(ArithOp::kMul);
    case ast::BinaryOp::kDiv:
      return arith(ArithOp::kDiv);
    case ast::BinaryOp::kMod:
      return arith(ArithOp::kMod);
    case ast::BinaryOp::kBitAnd:
      return arith(ArithOp::kBitAnd);
    case ast::BinaryOp::kBitOr:
      return arith(ArithOp::kBitOr);
    case ast::BinaryOp::kBitXor:
      return arith(ArithOp::kBitXor);
    case ast::BinaryOp::kEq:
      return MakeCompare(CompareOp::kEq, std::move(l), std::move(r));
    case ast::BinaryOp::kNe:
      return MakeCompare(CompareOp::kNe, std::move(l), std::move(r));
    case ast::BinaryOp::kLt:
      return MakeCompare(CompareOp::kLt, std::move(l), std::move(r));
    case ast::BinaryOp::kLe:
    case ast::BinaryOp::kNotGt:
      return MakeCompare(CompareOp::kLe, std::move(l), std::move(r));
    case ast::BinaryOp::kGt:
      return MakeCompare(CompareOp::kGt, std::move(l), std::move(r));
    case ast::BinaryOp::kGe:
    case ast::BinaryOp::kNotLt:
      return MakeCompare(CompareOp::kGe, std::move(l), std::move(r));
    case ast::BinaryOp::kAnd:
      return MakeLogical(BoundKind::kAnd, std::move(l), std::move(r));
    case ast::BinaryOp::kOr:
      return MakeLogical(BoundKind::kOr, std::move(l), std::move(r));
  }
  return nullptr;
}

}  // namespace

// Finds the common type of two alternatives, such as CASE branches or the inputs of a UNION. An
// untyped NULL gives way to the other side, and on equal precedence the first type wins.
SqlType Dominant(const SqlType& a, const SqlType& b) {
  if (a.id == TypeId::kNull) return b;
  if (b.id == TypeId::kNull) return a;
  if (a.IsCharacter() && b.IsCharacter()) {
    // The type comes from precedence and the length from the longer side, so the result may
    // combine the two: lengths 10 and 5 give 10, whichever side supplies the type.
    SqlType r = a.Precedence() >= b.Precedence() ? a : b;
    // kMax is a marker and is tested on its own, so that std::max does not have to rank it among
    // ordinary lengths.
    if (a.length == SqlType::kMax || b.length == SqlType::kMax) {
      r.length = SqlType::kMax;
    } else {
      r.length = std::max(a.length, b.length);
    }
    return r;
  }
  if (a.id == TypeId::kDecimal && b.id == TypeId::kDecimal) {
    // Keeps the larger scale and the larger count of integer digits: decimal(10,2) with
    // decimal(8,5) has scale 5 and 8 integer digits, so decimal(13,5). When the sum passes 38 the
    // scale stays and integer digits are lost: decimal(38,0) with decimal(10,10) gives
    // decimal(38,10).
    int scale = std::max(a.scale, b.scale);
    int intd = std::max(a.precision - a.scale, b.precision - b.scale);
    return SqlType::Decimal(std::min(38, intd + scale), scale);
  }
  return a.Precedence() >= b.Precedence() ? a : b;
}

// An ordinary name that cannot be resolved gives null and leaves the error to the caller. A table
// variable that cannot be resolved raises its error here.
const TableDef* Binder::FindTable(const ast::ObjectName& name) {
  // A table variable's name leads through vars_.tables to an object id, and the id to the
  // catalog's definition. It is never looked up in the catalog by name.
  if (IsTableVariableName(name.name)) {
    auto it = vars_.tables.find(CollationKey(name.name));
    if (it == vars_.tables.end()) throw errors::MustDeclareTableVariable(name.name);
    // Declared by a routine body being checked as it is created: resolved when the body runs.
    if (it->second == 0) throw errors::InvalidObjectName(name.name);
    const TableDef* t = ctx_.catalog().TableById(it->second);
    if (!t) throw errors::MustDeclareTableVariable(name.name);
    return t;
  }
  if (!name.schema.empty() && !SameText(name.schema, "dbo")) return nullptr;
  // tempdb..#t names the session's temporary table #t.
  if (!name.database.empty() && IsTemporaryName(name.name) && !SameText(name.database, "tempdb")) {
    return nullptr;
  }
  return ctx_.catalog().FindTable(name.name);
}

namespace {

// In the select list of a grouped block, an expression that is a GROUP BY expression reads the
// group's key: that column, or null.
BoundExprPtr GroupKey(const ast::Expr& e, Scope* scope) {
  // Key matching is off inside an aggregate's argument: in SUM(a) with GROUP BY a, the argument
  // must read the rows and not the group's key. It is also off until BindSpec has bound the keys
  // and set aggregate_mode, so the keys themselves bind to source columns.
  if (!scope || !scope->aggregate_mode || scope->in_aggregate_arg || !scope->group_by) {
    return nullptr;
  }
  // Matching is by the expression's text, not its meaning: GROUP BY a + b covers a + b in the
  // select list, but not b + a.
  std::string text = e.ToString();
  for (size_t i = 0; i < scope->group_by->size(); ++i) {
    if (SameText((*scope->group_by)[i]->ToString(), text)) {
      const BoundExpr& key = *scope->block->group_keys[i];
      auto c = std::make_unique<ColumnExpr>(key.type, scope->level, scope->block->group_slots[i]);
      c->line = e.line;
      return c;
    }
  }
  return nullptr;
}

}  // namespace

// Copies the session's null-handling options into the bound node, so the node keeps the settings
// in force when it was bound. BindExpr calls this for nodes built from a binary operator; the
// comparisons it builds for BETWEEN do not pass through here.
void Binder::ApplyNullOptions(BoundExpr& e) const {
  const SessionOptions& o = ctx_.session->options;
  if (e.kind == BoundKind::kCompare && !o.Has(SessionOptions::kAnsiNulls)) {
    auto& c = static_cast<CompareExpr&>(e);
    // Only a variable or the NULL literal meets NULL as a value; columns and other expressions
    // compare as under ANSI_NULLS ON.
    auto null_operand = [](const BoundExpr& x) {
      return x.kind == BoundKind::kVariable ||
             (x.kind == BoundKind::kConstant &&
              static_cast<const ConstantExpr&>(x).value.is_null());
    };
    // Applies to = and <> only. With ANSI_NULLS off, c = NULL can be true for a null c, while c <
    // NULL is compared as usual.
    c.null_equals_null = (c.op == CompareOp::kEq || c.op == CompareOp::kNe) &&
                         (null_operand(*c.args[0]) || null_operand(*c.args[1]));
  }
  if (e.kind == BoundKind::kArithmetic && !o.Has(SessionOptions::kConcatNullYieldsNull)) {
    auto& a = static_cast<ArithmeticExpr&>(e);
    // Only a + with a character result is a concatenation; 1 + NULL is still NULL under this
    // option.
    a.null_as_empty = a.op == ArithOp::kAdd && a.type.IsCharacter();
  }
}

// Binds one node and, through recursion, its children. `scope` is the block whose columns are
// visible and may be null where there is none. Errors are raised as soon as they are met, so the
// order in which children are bound decides which error a statement with several reports.
BoundExprPtr Binder::BindExpr(const ast::Expr& e, Scope* scope) {
  // Nesting the parser allows (subqueries, CASE, function calls within each other) can still
  // reach the end of the stack where frames are big; the statement ends with 8631 first.
  if (StackNearlyExhausted()) throw errors::StackLimitReached();
  // Comes before the switch: with GROUP BY a + 1, binding a + 1 piece by piece would reach the
  // bare column a, which BindColumn refuses in a grouped block.
  if (BoundExprPtr key = GroupKey(e, scope)) return key;
  BoundExprPtr out;
  switch (e.kind()) {
    case ast::ExprKind::kLiteral: {
      const auto& l = e.As<ast::Literal>();
      switch (l.type) {
        case ast::Literal::Type::kNull:
          out = std::make_unique<ConstantExpr>(Value());
          break;
        case ast::Literal::Type::kNumber:
        case ast::Literal::Type::kMoney:
          out = std::make_unique<ConstantExpr>(NumericLiteral(l.text));
          break;
        case ast::Literal::Type::kString:
          out = std::make_unique<ConstantExpr>(Value::VarChar(l.text));
          break;
        case ast::Literal::Type::kUnicodeString:
          out = std::make_unique<ConstantExpr>(Value::NVarChar(l.text));
          break;
        case ast::Literal::Type::kBinary:
          out = std::make_unique<ConstantExpr>(BinaryLiteral(l.text));
          break;
        case ast::Literal::Type::kDefault:  // only a user function's argument may be DEFAULT
          throw errors::IncorrectSyntaxNearKeyword("DEFAULT", l.line);
      }
      break;
    }
    case ast::ExprKind::kVariable: {
      // Counts @ and @@ names alike. BindSubquery compares the counter before and after to learn
      // whether a subquery reads variables.
      ++variable_refs_;
      const std::string& n = e.As<ast::VariableRef>().name;
      // A second @ marks a system variable. The names are matched in upper case, and one that is
      // not in the list raises the same error as an undeclared variable.
      if (n.size() > 1 && n[1] == '@') {
        std::string u = UpperAscii(n);
        if (u == "@@MAX_PRECISION") {
          // This value is fixed, so it is bound as a tinyint constant instead of a GlobalExpr.
          out = std::make_unique<ConstantExpr>(
              Value::Integer(TypeId::kTinyInt, server_identity::kMaxPrecision));
          break;
        }
        GlobalVar g;
        // Int unless a branch below sets another type.
        SqlType t = SqlType::Int();
        if (u == "@@ROWCOUNT")
          g = GlobalVar::kRowCount;
        else if (u == "@@ERROR")
          g = GlobalVar::kError;
        else if (u == "@@TRANCOUNT")
          g = GlobalVar::kTranCount;
        else if (u == "@@IDENTITY")
          g = GlobalVar::kIdentity, t = SqlType::Decimal(38, 0);
        else if (u == "@@FETCH_STATUS")
          g = GlobalVar::kFetchStatus;
        else if (u == "@@CURSOR_ROWS")
          g = GlobalVar::kCursorRows;
        else if (u == "@@VERSION")
          g = GlobalVar::kVersion, t = SqlType::NVarChar(300);
        else if (u == "@@SPID")
          g = GlobalVar::kSpid, t = SqlType::Of(TypeId::kSmallInt);
        else if (u == "@@SERVERNAME")
          g = GlobalVar::kServerName, t = SqlType::NVarChar(128);
        else if (u == "@@NESTLEVEL")
          g = GlobalVar::kNestLevel;
        else if (u == "@@DATEFIRST")
          g = GlobalVar::kDateFirst, t = SqlType::Of(TypeId::kTinyInt);
        else if (u == "@@LANGUAGE")
          g = GlobalVar::kLanguage, t = SqlType::NVarChar(128);
        else if (u == "@@LOCK_TIMEOUT")
          g = GlobalVar::kLockTimeout;
        else if (u == "@@OPTIONS")
          g = GlobalVar::kOptions;
        else if (u == "@@TEXTSIZE")
          g = GlobalVar::kTextSize;
        else
          throw errors::MustDeclareScalarVariable(n);
        out = std::make_unique<GlobalExpr>(t, g);
      } else {
        int idx = vars_.Find(n);
        if (idx < 0) throw errors::MustDeclareScalarVariable(n);
        // The node holds the variable's position and type, not its value, so it stays tied to the
        // entry in vars_.
        out = std::make_unique<VariableExpr>(vars_.vars[static_cast<size_t>(idx)].type, idx);
      }
      break;
    }
    case ast::ExprKind::kColumn:
      out = BindColumn(e.As<ast::ColumnRef>(), scope);
      break;
    case ast::ExprKind::kStar:
      throw errors::NotSupported("'*' in this position");
    case ast::ExprKind::kUnary: {
      const auto& u = e.As<ast::UnaryExpr>();
      BoundExprPtr a = BindExpr(*u.operand, scope);
      switch (u.op) {
        case ast::UnaryOp::kPlus:
          // Unary plus leaves no node of its own: the operand itself is the result.
          out = std::move(a);
          break;
        case ast::UnaryOp::kMinus:
        case ast::UnaryOp::kBitNot: {
          SqlType t = a->type;
          // -NULL and ~NULL have no type to take over, so they become int.
          if (t.id == TypeId::kNull) t = SqlType::Int();
          if (u.op == ast::UnaryOp::kMinus && t.IsCharacter()) {
            // SQL Server negates a string by converting it to a number first.
            t = SqlType::Float();
          }
          auto n = std::make_unique<NegateExpr>(t, u.op == ast::UnaryOp::kBitNot);
          n->args.push_back(std::move(a));
          out = std::move(n);
          break;
        }
        case ast::UnaryOp::kNot:
          out = MakeLogical(BoundKind::kNot, std::move(a));
          break;
      }
      break;
    }
    case ast::ExprKind::kBinary: {
      // A left-deep run (a + b + c ..., a AND b AND c ...) of any length is bound in a loop from
      // its innermost term up, left operand before right as the recursion would.
      std::vector<const ast::BinaryExpr*> run{&e.As<ast::BinaryExpr>()};
      BoundExprPtr acc;
      while (run.back()->left->kind() == ast::ExprKind::kBinary) {
        const ast::Expr& left = *run.back()->left;
        // A shorter left part may be a grouping expression: with GROUP BY a + b, the select item a
        // + b + c finds a + b here and binds just c on top of it. The whole expression was already
        // tried at the start of BindExpr.
        acc = GroupKey(left, scope);
        if (acc) break;
        run.push_back(&left.As<ast::BinaryExpr>());
      }
      // Without a matching prefix, the innermost left operand is bound as usual.
      if (!acc) acc = BindExpr(*run.back()->left, scope);
      // The run was collected from the outside in, so it is walked backwards: for a + b + c it
      // holds (a + b) + c, then a + b, and a + b is built first.
      for (auto it = run.rbegin(); it != run.rend(); ++it) {
        acc = BindBinary((*it)->op, std::move(acc), BindExpr(*(*it)->right, scope));
        // Each step makes a new node, so the options and the line are set on each one and not just
        // on the outermost.
        ApplyNullOptions(*acc);
        acc->line = (*it)->line;
      }
      out = std::move(acc);
      break;
    }
    case ast::ExprKind::kIsNull: {
      const auto& n = e.As<ast::IsNullExpr>();
      auto l = std::make_unique<LogicalExpr>(BoundKind::kIsNull);
      l->negated = n.negated;
      l->args.push_back(BindExpr(*n.operand, scope));
      out = std::move(l);
      break;
    }
    case ast::ExprKind::kBetween: {
      const auto& b = e.As<ast::BetweenExpr>();
      // x BETWEEN 1 AND 5 becomes x >= 1 AND x <= 5, and NOT BETWEEN wraps that in a NOT. The
      // operand is bound twice because each comparison owns its arguments; an aggregate in it
      // therefore takes two slots.
      BoundExprPtr ge =
          MakeCompare(CompareOp::kGe, BindExpr(*b.operand, scope), BindExpr(*b.low, scope));
      BoundExprPtr le =
          MakeCompare(CompareOp::kLe, BindExpr(*b.operand, scope), BindExpr(*b.high, scope));
      out = MakeLogical(BoundKind::kAnd, std::move(ge), std::move(le));
      if (b.negated) out = MakeLogical(BoundKind::kNot, std::move(out));
      break;
    }
    case ast::ExprKind::kLike: {
      const auto& l = e.As<ast::LikeExpr>();
      auto x = std::make_unique<LogicalExpr>(BoundKind::kLike);
      x->negated = l.negated;
      x->args.push_back(BindExpr(*l.operand, scope));
      x->args.push_back(BindExpr(*l.pattern, scope));
      // The third argument exists only when ESCAPE was written, so its presence is shown by the
      // argument count.
      if (l.escape) x->args.push_back(BindExpr(*l.escape, scope));
      out = std::move(x);
      break;
    }
    case ast::ExprKind::kIn: {
      const auto& in = e.As<ast::InExpr>();
      if (in.subquery) {
        auto s = std::make_unique<SubqueryExpr>(BoundKind::kInSubquery, SqlType::Bit());
        s->negated = in.negated;
        s->args.push_back(BindExpr(*in.operand, scope));
        CheckInnerOrderBy(*in.subquery);
        CorrelationShape shape;
        s->source = BindSubquery(*in.subquery, scope, &shape);
        // Read at once, because the next query bound overwrites the member.
        s->correlated = last_query_correlated_;
        if (s->source->columns.size() != 1) {
          throw errors::SubqueryNotIntroducedWithExists();
        }
        // Called for its error when the two types do not compare; the resulting type is not needed
        // here.
        ComparisonType(s->args[0]->type, s->source->columns[0].type);
        // A subquery that does not depend on the outer row has nothing to decorrelate, so `keyed`
        // is left as it was.
        if (s->correlated)
          s->keyed = Decorrelate(*in.subquery, scope, shape, KeyedTable::Kind::kIn);
        out = std::move(s);
      } else {
        auto l = std::make_unique<InListExpr>();
        l->negated = in.negated;
        l->args.push_back(BindExpr(*in.operand, scope));
        for (const auto& item : in.list) {
          BoundExprPtr b = BindExpr(*item, scope);
          // Each item is checked against the operand on its own, so one that does not compare
          // raises its error while binding.
          ComparisonType(l->args[0]->type, b->type);
          l->args.push_back(std::move(b));
        }
        out = std::move(l);
      }
      break;
    }
    case ast::ExprKind::kQuantified: {
      const auto& q = e.As<ast::QuantifiedExpr>();
      auto s = std::make_unique<SubqueryExpr>(BoundKind::kQuantifiedSubquery, SqlType::Bit());
      // False stands for ANY and SOME.
      s->all = q.quantifier == ast::Quantifier::kAll;
      switch (q.op) {
        case ast::BinaryOp::kEq:
          s->compare_op = CompareOp::kEq;
          break;
        case ast::BinaryOp::kNe:
          s->compare_op = CompareOp::kNe;
          break;
        case ast::BinaryOp::kLt:
          s->compare_op = CompareOp::kLt;
          break;
        case ast::BinaryOp::kLe:
        case ast::BinaryOp::kNotGt:
          s->compare_op = CompareOp::kLe;
          break;
        case ast::BinaryOp::kGt:
          s->compare_op = CompareOp::kGt;
          break;
        default:  // >= and !<: the parser builds nothing else here
          s->compare_op = CompareOp::kGe;
          break;
      }
      s->args.push_back(BindExpr(*q.operand, scope));
      CheckInnerOrderBy(*q.subquery);
      // Goes straight to BindQuery, without a CorrelationShape: this form records whether it is
      // correlated but is not offered to Decorrelate.
      s->source = BindQuery(*q.subquery, scope);
      if (s->source->columns.size() != 1) throw errors::SubqueryNotIntroducedWithExists();
      ComparisonType(s->args[0]->type, s->source->columns[0].type);
      s->correlated = last_query_correlated_;
      out = std::move(s);
      break;
    }
    case ast::ExprKind::kExists: {
      const ast::QueryExpr& q = *e.As<ast::ExistsExpr>().subquery;
      auto s = std::make_unique<SubqueryExpr>(BoundKind::kExists, SqlType::Bit());
      CheckInnerOrderBy(q);
      CorrelationShape shape;
      // The number of columns is not checked, since EXISTS asks only whether there is a row.
      s->source = BindSubquery(q, scope, &shape);
      s->correlated = last_query_correlated_;
      if (s->correlated) s->keyed = Decorrelate(q, scope, shape, KeyedTable::Kind::kExists);
      out = std::move(s);
      break;
    }
    case ast::ExprKind::kSubquery: {
      const ast::QueryExpr& q = *e.As<ast::SubqueryExpr>().query;
      CheckInnerOrderBy(q);
      CorrelationShape shape;
      std::unique_ptr<RowSource> src = BindSubquery(q, scope, &shape);
      // Saved here because the node is created later: its type is that of the subquery's only
      // column, which is known only after binding.
      const bool correlated = last_query_correlated_;
      if (src->columns.size() != 1) {
        throw errors::SubqueryNotIntroducedWithExists();
      }
      auto s = std::make_unique<SubqueryExpr>(BoundKind::kScalarSubquery, src->columns[0].type);
      s->source = std::move(src);
      s->correlated = correlated;
      if (correlated) s->keyed = Decorrelate(q, scope, shape, KeyedTable::Kind::kScalar);
      out = std::move(s);
      break;
    }
    case ast::ExprKind::kCase: {
      const auto& c = e.As<ast::CaseExpr>();
      // The parts lie flat in the order operand, WHEN, THEN, WHEN, THEN, ELSE. CASE x WHEN 1 THEN
      // 'a' ELSE 'b' END gives x, 1, 'a', 'b'; has_operand and has_else tell whether the first and
      // last parts are there.
      std::vector<BoundExprPtr> parts;
      bool has_operand = c.operand != nullptr;
      if (has_operand) parts.push_back(BindExpr(*c.operand, scope));
      SqlType result;
      for (const auto& [w, t] : c.whens) {
        BoundExprPtr wb = BindExpr(*w, scope);
        // With an operand each WHEN is a value compared to it, so the types must compare. Without
        // one it is a condition and there is nothing to check it against.
        if (has_operand) ComparisonType(parts[0]->type, wb->type);
        parts.push_back(std::move(wb));
        parts.push_back(BindExpr(*t, scope));
        // Only THEN and ELSE results shape the type of the CASE; the WHEN parts do not.
        result = Dominant(result, parts.back()->type);
      }
      if (c.else_expr) {
        parts.push_back(BindExpr(*c.else_expr, scope));
        result = Dominant(result, parts.back()->type);
      }
      // Every branch was an untyped NULL, so the result is given a concrete type.
      if (result.id == TypeId::kNull) result = SqlType::Int();
      auto ce = std::make_unique<CaseExpr>(result);
      ce->has_operand = has_operand;
      ce->has_else = c.else_expr != nullptr;
      ce->args = std::move(parts);
      out = std::move(ce);
      break;
    }
    case ast::ExprKind::kCast: {
      const auto& c = e.As<ast::CastExpr>();
      SqlType t = ResolveType(c.type);
      // Without a written length the type arrives with length 1, so CAST(x AS varchar) becomes
      // varchar(30). An explicit varchar(1) has an argument and keeps its 1.
      if (c.type.args.empty() && (t.IsCharacter() || t.IsBinary()) && t.length == 1) {
        t.length = 30;  // CAST/CONVERT default length
      }
      int style = 0;
      bool null_style = false;
      if (c.style) {
        BoundExprPtr st = BindExpr(*c.style, scope);
        // The style is evaluated once, while binding, and the node stores a plain int. It
        // therefore does not change from row to row.
        Value sv = st->Eval(ctx_);
        null_style = sv.is_null();
        if (!sv.is_null()) style = static_cast<int>(ConvertValue(sv, SqlType::Int()).int_value());
      }
      auto ce = std::make_unique<CastExpr>(t, true, style);
      ce->args.push_back(BindExpr(*c.operand, scope));
      if (!c.is_try && !c.style && ce->args[0]->kind == BoundKind::kColumn &&
          ce->args[0]->type == t) {
        out = std::move(ce->args[0]);  // a column to its own type: the column, seekable as such
        break;
      }
      if (c.is_try) {
        // A conversion that is never allowed is an error even here; a NULL style gives NULL.
        if (!CanConvertExplicitly(ce->args[0]->type, t)) {
          throw errors::ExplicitConversionNotAllowed(ce->args[0]->type, t);
        }
        ce->is_try = true;
        // The operand has been bound by now, so an error in it or a forbidden conversion is still
        // reported before the whole node is replaced by a typed NULL.
        if (null_style) {
          out = std::make_unique<ConstantExpr>(Value::Null(t));
          break;
        }
      }
      out = std::move(ce);
      break;
    }
    case ast::ExprKind::kFunction: {
      const auto& f = e.As<ast::FunctionCall>();
      // The order matters: SUM(x) OVER (...) also has an aggregate's name, but must go to
      // BindWindow and not become one of the block's aggregates. A name with a schema, such as
      // dbo.SUM, falls through to BindFunction.
      if (f.over) {
        out = BindWindow(f, scope);
      } else if (f.name.schema.empty() && IsAggregateName(UpperAscii(f.name.name))) {
        out = BindAggregate(f, scope);
      } else {
        out = BindFunction(f, scope);
      }
      break;
    }
  }
  out->line = e.line;
  return out;
}

// Searches from the innermost block outwards and stops at the first block that has the column, so
// an inner name hides an outer one. Ambiguity is judged among the sources of one block.
BoundExprPtr Binder::BindColumn(const ast::ColumnRef& c, Scope* scope) {
  const std::string& col = c.column();
  std::vector<std::string> qual(c.parts.begin(), c.parts.end() - 1);
  for (Scope* s = scope; s; s = s->parent) {
    const ScopeSource* found_src = nullptr;
    int found_pos = -1;
    for (const auto& src : s->sources) {
      if (!qual.empty()) {
        if (!SameText(qual.back(), src.name)) continue;
        // In dbo.t.col the schema part fits only a source named by its table: after FROM dbo.t AS
        // x, x.col is found but dbo.x.col is not.
        if (qual.size() >= 2 && (src.has_alias || !SameText(qual[qual.size() - 2], "dbo")))
          continue;
      }
      // This name is compared byte for byte, not by collation, and yields the source's separate
      // rowid slot.
      if (src.table && col == kRowIdColumn) {
        return std::make_unique<ColumnExpr>(SqlType::BigInt(), s->level, src.rowid_slot);
      }
      for (size_t i = 0; i < src.column_names.size(); ++i) {
        if (SameText(src.column_names[i], col)) {
          // The loop over a source's columns ends at its first match, so a second hit always comes
          // from another source.
          if (found_src) throw errors::AmbiguousColumnName(col);
          found_src = &src;
          found_pos = static_cast<int>(i);
          break;
        }
      }
    }
    if (found_src) {
      // BindExpr has tried GroupKey before coming here, so a column of the grouped block itself
      // that arrives outside an aggregate is no grouping key.
      if (s->aggregate_mode && !s->in_aggregate_arg && s == scope) {
        throw errors::NotInAggregateOrGroupBy(found_src->name + "." + col);
      }
      // Marks each scope from the asking one up to, but not including, the owner. If C is nested
      // in B and B in A, a column of A used in C makes both C and B correlated, and each counts
      // one outer reference.
      for (Scope* t = scope; t != s; t = t->parent) {
        t->correlated = true;
        ++t->outer_refs;
      }
      // Tells the source that this column is read. BindSpec compares these marks before and after
      // each select list item.
      if (found_src->used) (*found_src->used)[static_cast<size_t>(found_pos)] = true;
      return std::make_unique<ColumnExpr>(found_src->column_types[static_cast<size_t>(found_pos)],
                                          s->level, found_src->first_slot + found_pos);
    }
    if (!qual.empty()) {
      // A qualifier naming a source of this block binds here or nowhere.
      for (const auto& src : s->sources) {
        if (SameText(qual.back(), src.name)) throw errors::InvalidColumnName(col);
      }
    }
  }
  // A qualified name is reported whole, with its parts joined by dots; a bare one is reported as
  // an invalid column.
  if (!qual.empty()) {
    std::string text;
    for (size_t i = 0; i < c.parts.size(); ++i) {
      if (i) text += ".";
      text += c.parts[i];
    }
    throw errors::MultiPartNotBound(text);
  }
  throw errors::InvalidColumnName(col);
}

// Registers the aggregate with its block and returns a column that reads its result slot, so the
// rest of the tree treats it like any other column. Two identical aggregates get two entries and
// two slots.
BoundExprPtr Binder::BindAggregate(const ast::FunctionCall& f, Scope* scope) {
  if (scope && scope->in_aggregate_arg) throw errors::AggregateOfAggregate();
  // aggregate_mode is still off while FROM, WHERE and the grouping keys are bound, so an aggregate
  // there ends up here.
  if (!scope || !scope->aggregate_mode) throw errors::AggregateInWhere();
  AggregateSpec agg = MakeAggregate(f, scope, &scope->in_aggregate_arg);
  agg.slot = scope->next_slot++;
  // Type and slot are copied out first, because `agg` is moved into the block's list.
  SqlType t = agg.type;
  int slot = agg.slot;
  scope->block->aggs.push_back(std::move(agg));
  return std::make_unique<ColumnExpr>(t, scope->level, slot);
}

// Checks the call, binds its arguments and picks the result type, but assigns no slot: that is
// left to the caller. `in_argument_flag` points to the caller's flag, raised while arguments are
// bound so that nested aggregates and key matching can be told apart.
AggregateSpec Binder::MakeAggregate(const ast::FunctionCall& f, Scope* scope,
                                    bool* in_argument_flag) {
  std::string name = UpperAscii(f.name.name);
  const size_t arity = name == "STRING_AGG" ? 2 : 1;
  if (f.args.size() != arity) {
    throw errors::WrongArgumentCount(UpperAscii(f.name.name), static_cast<int>(arity));
  }
  if (!f.within_group.empty() && name != "STRING_AGG") throw errors::NotSupported("WITHIN GROUP");
  AggregateSpec agg;
  agg.distinct = f.distinct;
  bool star = f.args[0]->kind() == ast::ExprKind::kStar;
  if (star) {
    if (name != "COUNT" && name != "COUNT_BIG") throw errors::NotSupported(name + "(*)");
    agg.kind = AggKind::kCountStar;
  } else {
    if (f.args[0]->kind() == ast::ExprKind::kSubquery) throw errors::AggregateOfAggregate();
    // The guard lowers the flag again even if binding the argument throws.
    ScopedValue<bool> in_argument(*in_argument_flag, true);
    agg.arg = BindExpr(*f.args[0], scope);
  }
  const SqlType at = agg.arg ? agg.arg->type : SqlType::Int();
  auto invalid = [&]() {
    return errors::OperandTypeInvalid(at, name == "SUM" ? "sum" : "avg").set_aborts_batch(true);
  };
  if (name == "COUNT") {
    if (!star) agg.kind = AggKind::kCount;
    agg.type = SqlType::Int();
  } else if (name == "COUNT_BIG") {
    if (!star) agg.kind = AggKind::kCount;
    agg.type = SqlType::BigInt();
  } else if (name == "STRING_AGG") {
    // Text of the argument's kind; nvarchar(4000) for any other type, MAX for MAX text.
    agg.kind = AggKind::kStringAgg;
    agg.type = at.id == TypeId::kVarChar || at.id == TypeId::kChar ? SqlType::VarChar(8000)
                                                                   : SqlType::NVarChar(4000);
    if (at.IsCharacter() && at.length == SqlType::kMax) agg.type.length = SqlType::kMax;
    // The separator and the WITHIN GROUP keys are read per row too, so they are bound with the
    // flag raised. order_keys and order_descending are filled in step and share an index.
    ScopedValue<bool> in_argument(*in_argument_flag, true);
    agg.separator = BindExpr(*f.args[1], scope);
    for (const auto& o : f.within_group) {
      agg.order_keys.push_back(BindExpr(*o.expr, scope));
      agg.order_descending.push_back(o.descending);
    }
  } else if (name == "MIN" || name == "MAX") {
    agg.kind = name == "MIN" ? AggKind::kMin : AggKind::kMax;
    // MIN and MAX keep the argument's type; for a bare NULL that is int.
    agg.type = at.id == TypeId::kNull ? SqlType::Int() : at;
  } else {
    agg.kind = name == "SUM" ? AggKind::kSum : AggKind::kAvg;
    // These types cannot be added up. They are refused before the switch, whose default would
    // otherwise turn them into float.
    if (at.IsCharacter() || at.IsBinary() || at.IsDateTime() || at.id == TypeId::kBit) {
      throw invalid();
    }
    // Integers narrower than int give int, for AVG as well as for SUM; types not listed end up as
    // float.
    switch (at.id) {
      case TypeId::kNull:
      case TypeId::kTinyInt:
      case TypeId::kSmallInt:
      case TypeId::kInt:
        agg.type = SqlType::Int();
        break;
      case TypeId::kBigInt:
        agg.type = SqlType::BigInt();
        break;
      case TypeId::kDecimal:
        // The precision goes to 38. For decimal(10,2), SUM keeps scale 2 while AVG raises it to 6;
        // for decimal(10,8), AVG keeps 8.
        agg.type =
            SqlType::Decimal(38, agg.kind == AggKind::kAvg ? std::max<int>(at.scale, 6) : at.scale);
        break;
      case TypeId::kMoney:
      case TypeId::kSmallMoney:
        agg.type = SqlType::Money();
        break;
      default:
        agg.type = SqlType::Float();
        break;
    }
  }
  return agg;
}

// A name without a schema can only be a built-in, and one with a schema only a scalar function
// under dbo. Arguments are bound before the name is looked up, so an error in an argument is
// reported ahead of an unknown function.
BoundExprPtr Binder::BindFunction(const ast::FunctionCall& f, Scope* scope) {
  std::string name = UpperAscii(f.name.name);
  // Handled before the arguments are bound: the column belongs to the trigger's table and need not
  // be visible in `scope`.
  if (name == "UPDATE" && f.name.schema.empty()) return BindUpdatedColumn(f);
  if (f.name.schema.empty() && IsWindowOnlyName(name)) throw errors::OverClauseRequired(name);
  std::string datepart;
  std::vector<BoundExprPtr> args;
  bool takes_datepart = f.name.schema.empty() && IsDatePartFunction(name);
  for (size_t i = 0; i < f.args.size(); ++i) {
    const ast::Expr& a = *f.args[i];
    // In DATEADD(day, 1, d) the parser sees `day` as a column. Its name is taken as text here;
    // binding it would fail with an unknown column. It is not added to `args`, which then starts
    // with the second argument.
    if (i == 0 && takes_datepart) {
      if (a.kind() == ast::ExprKind::kColumn && a.As<ast::ColumnRef>().parts.size() == 1) {
        datepart = a.As<ast::ColumnRef>().parts[0];
        continue;
      }
      if (a.kind() == ast::ExprKind::kLiteral) {
        datepart = a.As<ast::Literal>().text;
        continue;
      }
    }
    if (a.kind() == ast::ExprKind::kStar) throw errors::NotSupported("'*' as an argument");
    if (!f.name.schema.empty() && a.kind() == ast::ExprKind::kLiteral &&
        a.As<ast::Literal>().type == ast::Literal::Type::kDefault) {
      args.push_back(nullptr);  // the parameter's default, filled in by BindUserFunction
      continue;
    }
    args.push_back(BindExpr(a, scope));
  }
  if (f.name.schema.empty()) {
    // A null result means that there is no built-in of this name.
    BoundExprPtr b = BindBuiltinFunction(name, std::move(args), datepart);
    if (b) return b;
    throw errors::UnknownFunction(f.name.name);
  }
  if (CompareText(f.name.schema, "dbo") == 0) {
    const ObjectInfo* o = ctx_.catalog().FindObject(f.name.name);
    if (o && o->type == ObjectType::kScalarFunction) {
      return BindUserFunction(*this, *o, std::move(args));
    }
  }
  throw errors::CannotFindColumnOrFunction(f.name.schema, f.name.name);
}

// UPDATE(column) inside a trigger: the column's position in the trigger's table, read by the
// built-in UPDATE (functions/system_functions.cpp) from the rows the trigger runs over.
BoundExprPtr Binder::BindUpdatedColumn(const ast::FunctionCall& f) {
  if (f.args.size() != 1 || f.args[0]->kind() != ast::ExprKind::kColumn ||
      f.args[0]->As<ast::ColumnRef>().parts.size() != 1) {
    throw errors::WrongArgumentCount("UPDATE", 1);
  }
  const std::string& column = f.args[0]->As<ast::ColumnRef>().column();
  // Outside a trigger there is no table, so the position stays -1 and the column is reported as
  // invalid.
  const TableDef* t = ctx_.trigger ? ctx_.trigger->table : nullptr;
  const int pos = t ? t->ColumnPos(column) : -1;
  if (pos < 0) throw errors::InvalidColumnName(column);
  std::vector<BoundExprPtr> args;
  args.push_back(std::make_unique<ConstantExpr>(Value::Int(pos)));
  return BindBuiltinFunction("UPDATE", std::move(args), "");
}

// ---- Queries ----------------------------------------------------------------------------------

namespace {

// ORDER BY of a set operation: positions or names of its columns (104 for anything else).
void ApplySetOrder(const ast::QueryExpr& q, SetOpSource* so) {
  for (const auto& item : q.order_by) {
    int col = -1;
    if (item.expr->kind() == ast::ExprKind::kLiteral &&
        item.expr->As<ast::Literal>().type == ast::Literal::Type::kNumber) {
      // ORDER BY 2 gives index 1. A position of 0 or a fraction gives -1, which the range check
      // below refuses together with numbers that are too large.
      col = OrderPosition(item.expr->As<ast::Literal>().text) - 1;
    } else if (item.expr->kind() == ast::ExprKind::kColumn) {
      const std::string& n = item.expr->As<ast::ColumnRef>().column();
      for (size_t i = 0; i < so->columns.size(); ++i) {
        if (SameText(so->columns[i].name, n)) col = static_cast<int>(i);
      }
    }
    if (col < 0 || col >= static_cast<int>(so->columns.size())) {
      throw errors::OrderByNotInSelectListWithUnion();
    }
    so->order.push_back({col, item.descending});
  }
}

}  // namespace

// Binds a whole query with its WITH clause and OFFSET/FETCH. `ctes` is held until the function
// returns, so it covers the counts as well as the query.
std::unique_ptr<RowSource> Binder::BindQuery(const ast::QueryExpr& q, Scope* outer) {
  CteScope ctes(*this, q.with.get());
  if (!q.offset) return BindQueryExpr(q, outer);
  // The test of `op` comes first, as `block` is used only for a query that is a single block.
  if (q.op == ast::SetOp::kNone && q.block->top) throw errors::TopWithOffset();
  auto count = [&](const ast::Expr& e) {
    // The counts are bound in the outer scope, so they cannot name columns of the query they
    // limit.
    BoundExprPtr b = BindExpr(e, outer);
    // An untyped NULL gets past this check; any other type that is not an integer is refused.
    if (b->type.id != TypeId::kNull && !b->type.IsInteger()) throw errors::OffsetNotInteger();
    return b;
  };
  BoundExprPtr offset = count(*q.offset);
  BoundExprPtr fetch = q.fetch ? count(*q.fetch) : nullptr;
  std::unique_ptr<RowSource> src = BindQueryExpr(q, outer);
  const bool correlated = last_query_correlated_;
  auto limited =
      std::make_unique<OffsetFetchSource>(std::move(src), std::move(offset), std::move(fetch),
                                          q.offset->ToString(), q.fetch ? q.fetch->ToString() : "");
  last_query_correlated_ = correlated;
  return limited;
}

std::unique_ptr<RowSource> Binder::BindQueryExpr(const ast::QueryExpr& q, Scope* outer) {
  bool correlated = false;
  std::unique_ptr<RowSource> result;
  if (q.op == ast::SetOp::kNone) {
    auto block = BindSpec(*q.block, &q.order_by, outer);
    correlated = last_query_correlated_;
    result = std::move(block);
  } else {
    cursor_rowid_ = false;  // the rows of a set operation are no table's
    // The left spine of set operations is bound in a loop from its innermost operand up; a run of
    // UNION ALLs becomes one source with all its inputs side by side.
    std::vector<const ast::QueryExpr*> run{&q};
    while (run.back()->left->op != ast::SetOp::kNone) run.push_back(run.back()->left.get());
    // The innermost operand goes through BindQuery, so it may have its own WITH or OFFSET.
    std::unique_ptr<RowSource> acc = BindQuery(*run.back()->left, outer);
    // One correlated operand makes the whole set operation correlated, so the flag is gathered
    // after each operand.
    correlated |= last_query_correlated_;
    for (auto it = run.rbegin(); it != run.rend(); ++it) {
      const ast::QueryExpr& node = **it;
      std::unique_ptr<RowSource> right = BindQuery(*node.right, outer);
      correlated |= last_query_correlated_;
      if (acc->columns.size() != right->columns.size()) throw errors::UnionColumnCountMismatch();
      // For a UNION ALL b UNION ALL c, the first step builds a source with left a and right b, and
      // the second finds it here and adds c to `more`. A source that already has an ORDER BY is
      // not extended, since that order covers its own inputs alone.
      auto* flat = dynamic_cast<SetOpSource*>(acc.get());
      const bool extend = node.op == ast::SetOp::kUnionAll && flat &&
                          flat->op == SetOpSource::Op::kUnionAll && flat->order.empty();
      if (!extend) {
        auto so = std::make_unique<SetOpSource>();
        switch (node.op) {
          case ast::SetOp::kUnion:
            so->op = SetOpSource::Op::kUnion;
            break;
          case ast::SetOp::kUnionAll:
            so->op = SetOpSource::Op::kUnionAll;
            break;
          case ast::SetOp::kExcept:
            so->op = SetOpSource::Op::kExcept;
            break;
          case ast::SetOp::kIntersect:
            so->op = SetOpSource::Op::kIntersect;
            break;
          case ast::SetOp::kNone:
            break;
        }
        // The result's column names come from the left operand. They are copied before `acc` is
        // moved into the new node; `flat` then points into the node that `acc` owns.
        so->columns = acc->columns;
        for (const auto& c : acc->columns) so->types.push_back(c.type);
        so->left = std::move(acc);
        flat = so.get();
        acc = std::move(so);
      }
      for (size_t i = 0; i < flat->columns.size(); ++i) {
        // The common type is folded in one input at a time, so after the last input `types` and
        // `columns` agree on a type that took all of them into account.
        SqlType t = Dominant(flat->types[i], right->columns[i].type);
        if (t.id != TypeId::kNull) {
          CanConvertImplicitly(flat->types[i], t);
          CanConvertImplicitly(right->columns[i].type, t);
        }
        flat->types[i] = t;
        flat->columns[i].type = t;
      }
      // The second input fills `right`, and later ones of the same run go to `more`.
      if (!flat->right) {
        flat->right = std::move(right);
      } else {
        flat->more.push_back(std::move(right));
      }
      // An ORDER BY on an inner node is applied as soon as that node is built; the outermost one
      // follows after the loop.
      if (&node != &q) ApplySetOrder(node, flat);
    }
    // The cast holds because the loop ran at least once, and its first step wraps the innermost
    // operand in a SetOpSource.
    auto* so = static_cast<SetOpSource*>(acc.get());
    ApplySetOrder(q, so);
    result = std::move(acc);
  }
  last_query_correlated_ = correlated;
  return result;
}

// Binds a subquery and fills `shape` with what Decorrelate is later given. A set operation passes
// no shape on to its blocks, so only reads_variables is set for it.
std::unique_ptr<RowSource> Binder::BindSubquery(const ast::QueryExpr& q, Scope* outer,
                                                CorrelationShape* shape) {
  // BindSpec takes next_shape_ and clears it, so the block itself reports into `shape` and the
  // blocks nested in it do not. The guard puts the previous value back afterwards.
  ScopedValue<CorrelationShape*> links(next_shape_, q.op == ast::SetOp::kNone ? shape : nullptr);
  const int variables_before = variable_refs_;
  std::unique_ptr<RowSource> src = BindQuery(q, outer);
  // The counter only grows, so any difference means that a variable was named somewhere inside the
  // query, nested blocks included.
  shape->reads_variables = variable_refs_ != variables_before;
  return src;
}

namespace {

using ItemReads = SpecSource::ItemColumns;

// Notes the source columns that binding select list item `output` marked read (those not in
// `before`, the marks before it), and unmarks them: the block's own marks stay apart.
void NoteItemReads(const Scope& scope, const std::vector<std::vector<bool>>& before, size_t output,
                   std::vector<ItemReads>* reads) {
  for (size_t k = 0; k < scope.sources.size(); ++k) {
    const std::shared_ptr<std::vector<bool>>& used = scope.sources[k].used;
    // `before` holds an empty vector for a source that had no mask when it was copied, and such a
    // source is skipped.
    if (!used || before[k].size() != used->size()) continue;
    std::vector<size_t> added;
    for (size_t j = 0; j < used->size(); ++j) {
      if ((*used)[j] && !before[k][j]) added.push_back(j);
    }
    if (added.empty()) continue;
    // Unmarking lets later items record the same column. For SELECT b, b + c the first item notes
    // b; if b stayed marked, the second would note only c, and a reader wanting just that item
    // would miss b.
    for (size_t j : added) (*used)[j] = false;
    // Entries are found by the mask's identity, so items that read the same source gather in one
    // entry.
    auto it = std::find_if(reads->begin(), reads->end(),
                           [&](const ItemReads& r) { return r.mask == used; });
    if (it == reads->end()) {
      reads->push_back({used, {}, {}});
      it = reads->end() - 1;
    }
    it->items.emplace_back(output, std::move(added));
  }
}

// Takes each mask's marks as its base, marks the items' columns again (so that the block reads
// every column until it is opened as a reader's view or derived table), and hands them to `src`.
void KeepItemReads(std::vector<ItemReads> reads, SpecSource* src) {
  for (ItemReads& r : reads) {
    // The base must be copied before the items' columns are marked again; it then holds just what
    // the rest of the block reads, such as WHERE and ORDER BY.
    r.base = *r.mask;
    for (const auto& item : r.items) {
      for (size_t j : item.second) (*r.mask)[j] = true;
    }
  }
  src->item_columns = std::move(reads);
}

}  // namespace

// Binds one SELECT block in an order that later steps rely on: FROM and WHERE, the grouping keys,
// the select list, HAVING, ORDER BY, then TOP. `order` is the ORDER BY of the enclosing query,
// `source` replaces the FROM clause when given, and `rewrite` supplies extra keys that are grouped
// on if the block aggregates and are added to its outputs.
std::unique_ptr<SpecSource> Binder::BindSpec(const ast::QuerySpec& s,
                                             const std::vector<ast::OrderItem>* order, Scope* outer,
                                             const ast::TableRef* source,
                                             const SpecRewrite* rewrite) {
  auto src = std::make_unique<SpecSource>();
  // Taken and cleared at once, so that blocks nested in this one do not see the request.
  // next_shape_ is treated the same way below.
  const bool want_rowid = std::exchange(cursor_rowid_, false);
  Scope scope;
  scope.parent = outer;
  scope.shape = std::exchange(next_shape_, nullptr);
  if (rewrite) scope.left_out = &rewrite->left_out;
  // Each block gets a new level, and a ColumnExpr names its value by level and slot. Expressions
  // of nested blocks can so point at an outer block's row.
  scope.level = next_level_++;
  max_level_ = std::max(max_level_, scope.level);
  src->level = scope.level;
  if (source) {
    src->from = BindFromSource(*source, &scope);
  } else if (s.from.empty()) {
    // Without FROM the block reads a single row. WHERE is bound here, while in the branch below
    // BindFrom receives it.
    src->from = std::make_unique<SingleRowNode>();
    if (s.where) src->where = BindPredicate(*s.where, &scope);
  } else {
    src->from = BindFrom(s.from, s.where.get(), &scope, &s);
    if (scope.late_scan) {
      scope.late_scan->SetLate(std::move(scope.late_early));
      src->late_scan = scope.late_scan;
    }
  }
  // Whether the block aggregates must be known before the select list is bound, as it changes how
  // columns resolve. One aggregate in the select list, HAVING or ORDER BY is enough: SELECT
  // COUNT(*) FROM t has no keys and still aggregates.
  bool agg = !s.group_by.empty() || (s.having && ContainsAggregate(*s.having));
  for (const auto& item : s.items) agg = agg || (item.expr && ContainsAggregate(*item.expr));
  if (order) {
    for (const auto& o : *order) agg = agg || ContainsAggregate(*o.expr);
  }
  if (agg) {
    src->aggregate = true;
    if (rewrite) {
      // Grouped on the linking equalities' inner sides.
      for (const ast::Expr* k : rewrite->keys) {
        // The rewrite's keys take the first places in group_keys and group_slots; the output step
        // after the select list finds them there by the same index.
        src->group_keys.push_back(BindExpr(*k, &scope));
        src->group_texts.push_back(k->ToString());
        src->group_slots.push_back(scope.next_slot++);
      }
    }
    for (const auto& g : s.group_by) {
      src->group_keys.push_back(BindExpr(*g, &scope));
      src->group_texts.push_back(g->ToString());
      src->group_slots.push_back(scope.next_slot++);
    }
    // Set only after the keys are bound. From here on a plain column outside an aggregate must
    // match a key.
    scope.aggregate_mode = true;
    scope.block = src.get();
    scope.group_by = &s.group_by;
  }
  // Select list and ORDER BY: window functions may appear here (and nowhere else).
  scope.window_block = src.get();
  std::vector<ItemReads> item_reads;  // the columns of sources some items alone read
  std::vector<std::string> texts;     // expression texts, for DISTINCT + ORDER BY checks
  for (const auto& item : s.items) {
    if (item.expr->kind() == ast::ExprKind::kStar) {
      const auto& star = item.expr->As<ast::StarExpr>();
      bool any = false;
      for (const auto& so : scope.sources) {
        if (!star.qualifier.empty() && !SameText(star.qualifier.back(), so.name)) continue;
        any = true;
        // A star reads everything, so the whole mask is set, hidden columns included, though those
        // are left out of the output below.
        if (so.used) so.used->assign(so.used->size(), true);
        for (size_t i = 0; i < so.column_names.size(); ++i) {
          if (IsHiddenColumn(so.column_names[i])) continue;
          if (scope.aggregate_mode)
            throw errors::NotInAggregateOrGroupBy(so.name + "." + so.column_names[i]);
          src->outputs.push_back(std::make_unique<ColumnExpr>(so.column_types[i], scope.level,
                                                              so.first_slot + static_cast<int>(i)));
          src->columns.push_back({so.column_names[i], so.column_types[i]});
          texts.push_back(so.column_names[i]);
        }
      }
      // No source matched: either there is no FROM at all, or the star's qualifier names none of
      // the sources.
      if (!any) {
        if (star.qualifier.empty()) {
          throw errors::MustSpecifyTableToSelectFrom();
        }
        throw errors::MultiPartNotBound(star.qualifier.back());
      }
      continue;
    }
    // The source columns only this item reads are noted apart (and unmarked until the block is
    // bound), so that a reader of the block that never reads the item does not fetch them.
    std::vector<std::vector<bool>> before;
    before.reserve(scope.sources.size());
    // A snapshot of the marks, from which NoteItemReads works out what this item adds.
    for (const auto& so : scope.sources) before.push_back(so.used ? *so.used : std::vector<bool>());
    const size_t windows_before = src->windows.size();
    BoundExprPtr b = BindExpr(*item.expr, &scope);
    // Skipping an unread item is possible only when it cannot affect the other outputs or the
    // rows. DISTINCT compares every item, and grouping and window functions read theirs ahead of
    // the output, so nothing is noted for them.
    if (!agg && !s.distinct && src->windows.size() == windows_before)
      NoteItemReads(scope, before, src->outputs.size(), &item_reads);
    std::string name = item.alias;
    // The name is the alias, else the column's own name for a plain column. A variable being
    // assigned replaces either; any other expression stays unnamed.
    if (name.empty() && item.assign_variable.empty() &&
        item.expr->kind() == ast::ExprKind::kColumn) {
      name = item.expr->As<ast::ColumnRef>().column();
    }
    if (!item.assign_variable.empty()) name = item.assign_variable;
    src->columns.push_back({name, b->type});
    texts.push_back(item.expr->ToString());
    src->outputs.push_back(std::move(b));
  }
  // Adds the row id as an unnamed last column when a caller asked for it and each output row
  // stands for one row of a single table. cursor_table_ is set only in that case and tells the
  // caller which table it is.
  if (want_rowid && !agg && !s.distinct && !source && scope.sources.size() == 1 &&
      scope.sources[0].table && scope.sources[0].rowid_slot >= 0) {
    const ScopeSource& so = scope.sources[0];
    src->outputs.push_back(
        std::make_unique<ColumnExpr>(SqlType::BigInt(), scope.level, so.rowid_slot));
    src->columns.push_back({"", SqlType::BigInt()});
    texts.emplace_back();
    cursor_table_ = so.table->object_id;
  }
  // Window functions are barred while the rewrite's keys and HAVING are bound, and allowed again
  // for ORDER BY.
  scope.window_block = nullptr;
  if (rewrite) {
    // The inner keys after the select list: the group's keys, or each row's.
    for (size_t i = 0; i < rewrite->keys.size(); ++i) {
      // In an aggregating block the key is read from its group slot; otherwise it is bound anew
      // against each row.
      BoundExprPtr k = agg ? std::make_unique<ColumnExpr>(src->group_keys[i]->type, scope.level,
                                                          src->group_slots[i])
                           : BindExpr(*rewrite->keys[i], &scope);
      src->columns.push_back({"", k->type});
      src->outputs.push_back(std::move(k));
    }
  }
  if (s.having) src->having = BindPredicate(*s.having, &scope);
  scope.window_block = src.get();
  // ORDER BY.
  if (order) {
    for (const auto& item : *order) {
      int col = -1;
      const ast::Expr& oe = *item.expr;
      if (oe.kind() == ast::ExprKind::kLiteral &&
          oe.As<ast::Literal>().type == ast::Literal::Type::kNumber) {
        // A number is a position in the select list, not a constant to sort by: ORDER BY 2 sorts
        // by the second column, index 1.
        col = OrderPosition(oe.As<ast::Literal>().text) - 1;
        if (col < 0 || col >= static_cast<int>(src->columns.size())) {
          throw errors::OrderByPositionOutOfRange(oe.As<ast::Literal>().text);
        }
      } else if (oe.kind() == ast::ExprKind::kColumn && oe.As<ast::ColumnRef>().parts.size() == 1) {
        const std::string& n = oe.As<ast::ColumnRef>().column();
        for (size_t i = 0; i < s.items.size() && i < src->columns.size(); ++i) {
          if (!s.items[i].alias.empty() && SameText(s.items[i].alias, n)) {
            col = static_cast<int>(i);
            break;
          }
        }
      }
      // Without a position or an alias, the expression's text is compared with the items, so ORDER
      // BY a + 1 reuses the output of a select item a + 1 and computes nothing twice.
      if (col < 0) {
        std::string text = oe.ToString();
        for (size_t i = 0; i < texts.size(); ++i) {
          if (SameText(texts[i], text)) {
            col = static_cast<int>(i);
            break;
          }
        }
      }
      if (col < 0) {
        // After DISTINCT one output row may stand for several source rows with different values of
        // such an expression, so there would be no single value to sort by.
        if (s.distinct) throw errors::OrderByNotInSelectDistinct();
        // The sort key becomes an extra output without an entry in `columns`. `outputs` can so be
        // longer than `columns`, and what lies past the end serves the sort alone.
        col = static_cast<int>(src->outputs.size());
        src->outputs.push_back(BindExpr(oe, &scope));
      }
      src->order.push_back({col, item.descending});
      src->order_texts.push_back(oe.ToString() + (item.descending ? " DESC" : " ASC"));
    }
  }
  src->distinct = s.distinct;
  // Runs after ORDER BY and HAVING are bound, so that the columns they read are part of each
  // mask's base.
  KeepItemReads(std::move(item_reads), src.get());
  if (s.top) {
    // TOP is bound in the outer scope, as OFFSET is, and cannot name columns of this block.
    src->top = BindExpr(*s.top, outer);
    src->top_text = s.top->ToString();
  }
  src->top_percent = s.top_percent;
  // Taken after the block's own clauses are bound, since keys and aggregates, those in ORDER BY
  // too, have been drawing slots until now.
  src->num_slots = scope.next_slot;
  if (scope.shape) {
    scope.shape->outer_refs = scope.outer_refs;
    scope.shape->aggregate = src->aggregate;
  }
  // Set last, because each subquery bound on the way has overwritten it with its own answer.
  last_query_correlated_ = scope.correlated;
  return src;
}

}  // namespace engine
