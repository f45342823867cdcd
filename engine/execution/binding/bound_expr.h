// Bound expressions: expressions whose names are resolved (columns to frame slots, variables to
// frame indexes, functions to built-ins) and whose result types are known. Evaluation is a walk of
// the tree against a Context. A left-deep run of one kind of operator (arithmetic, AND, OR), which
// the parser builds from a flat list of any length, is evaluated and destroyed in a loop; the
// nesting that recursion meets elsewhere is bounded by the parser, and evaluation checks the stack
// (8631) where it recurses.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/execution/runtime.h"
#include "engine/types/like.h"
#include "engine/types/operations.h"

namespace engine {

class BoundExpr;
using BoundExprPtr = std::unique_ptr<BoundExpr>;
class RowSource;
class KeyedSubquery;

enum class BoundKind {
  kConstant,
  kColumn,
  kVariable,
  kGlobal,
  kArithmetic,
  kNegate,
  kBitNot,
  kCompare,
  kAnd,
  kOr,
  kNot,
  kIsNull,
  kLike,
  kInList,
  kInSubquery,
  kQuantifiedSubquery,  // x op ALL|ANY (subquery)
  kExists,
  kScalarSubquery,
  kCase,
  kCast,
  kFunction,
};

class BoundExpr {
 public:
  BoundExpr(BoundKind k, SqlType t) : kind(k), type(t) {}
  // Takes the tree below apart in a loop: a long run of operators costs no stack to destroy.
  virtual ~BoundExpr();
  BoundExpr(const BoundExpr&) = delete;
  BoundExpr& operator=(const BoundExpr&) = delete;
  virtual Value Eval(Context& ctx) const = 0;
  // Evaluates a predicate: true, false, or unknown (nullopt).
  std::optional<bool> Test(Context& ctx) const;

  const BoundKind kind;
  SqlType type;
  std::vector<BoundExprPtr> args;  // operands, in order
  int line = 0;
};

class ConstantExpr : public BoundExpr {
 public:
  explicit ConstantExpr(Value v) : BoundExpr(BoundKind::kConstant, v.type()), value(std::move(v)) {}
  Value Eval(Context&) const override { return value; }
  Value value;
};

// A column of the row at frames[level][slot].
class ColumnExpr : public BoundExpr {
 public:
  ColumnExpr(SqlType t, int lvl, int s) : BoundExpr(BoundKind::kColumn, t), level(lvl), slot(s) {}
  Value Eval(Context& ctx) const override { return ctx.frames[static_cast<size_t>(level)][slot]; }
  int level, slot;
};

class VariableExpr : public BoundExpr {
 public:
  VariableExpr(SqlType t, int i) : BoundExpr(BoundKind::kVariable, t), index(i) {}
  Value Eval(Context& ctx) const override { return (*ctx.vars)[static_cast<size_t>(index)].value; }
  int index;
};

enum class GlobalVar {
  kRowCount,
  kError,
  kTranCount,
  kIdentity,
  kFetchStatus,
  kCursorRows,
  kVersion,
  kSpid,
  kServerName,
  kNestLevel,
  kDateFirst,
  kLanguage,
  kOptions,
  kTextSize,
  kLockTimeout
};
class GlobalExpr : public BoundExpr {
 public:
  GlobalExpr(SqlType t, GlobalVar w) : BoundExpr(BoundKind::kGlobal, t), which(w) {}
  Value Eval(Context& ctx) const override;
  GlobalVar which;
};

class ArithmeticExpr : public BoundExpr {
 public:
  ArithmeticExpr(SqlType t, ArithOp o) : BoundExpr(BoundKind::kArithmetic, t), op(o) {}
  Value Eval(Context& ctx) const override;
  ArithOp op;
  // String concatenation bound under SET CONCAT_NULL_YIELDS_NULL OFF: a NULL operand counts as
  // the empty string.
  bool null_as_empty = false;
};

class NegateExpr : public BoundExpr {
 public:
  explicit NegateExpr(SqlType t, bool bitnot)
      : BoundExpr(bitnot ? BoundKind::kBitNot : BoundKind::kNegate, t) {}
  Value Eval(Context& ctx) const override;
};

enum class CompareOp { kEq, kNe, kLt, kLe, kGt, kGe };
class CompareExpr : public BoundExpr {
 public:
  explicit CompareExpr(CompareOp o) : BoundExpr(BoundKind::kCompare, SqlType::Bit()), op(o) {}
  Value Eval(Context& ctx) const override;
  CompareOp op;
  // = or <> against a variable or the NULL literal, bound under SET ANSI_NULLS OFF: NULL equals
  // NULL (and nothing else).
  bool null_equals_null = false;
};

// AND, OR, NOT, IS [NOT] NULL, LIKE: predicates; their value is a bit (NULL for unknown).
class LogicalExpr : public BoundExpr {
 public:
  explicit LogicalExpr(BoundKind k) : BoundExpr(k, SqlType::Bit()) {}
  Value Eval(Context& ctx) const override;
  bool negated = false;  // IS NOT NULL, NOT LIKE

 private:
  // LIKE: the pattern compiled last, with the text and escape it was compiled from (a pattern
  // that is a literal or a variable compiles once per statement, not once per row).
  mutable std::optional<LikePattern> like_;
  mutable std::string like_text_;
  mutable std::optional<char32_t> like_escape_;
};

// x IN (a, b, ...).
class InListExpr : public BoundExpr {
 public:
  InListExpr() : BoundExpr(BoundKind::kInList, SqlType::Bit()) {}
  Value Eval(Context& ctx) const override;
  bool negated = false;
};

// A subquery used as an expression: scalar, EXISTS, or x IN (subquery).
class SubqueryExpr : public BoundExpr {
 public:
  SubqueryExpr(BoundKind k, SqlType t);
  ~SubqueryExpr() override;
  Value Eval(Context& ctx) const override;
  // Runs the subquery as written for the current outer row (whatever `keyed` says).
  Value EvalAsWritten(Context& ctx) const;
  std::unique_ptr<RowSource> source;
  // A correlated subquery linked to the outer row by equalities only: answered by key from one
  // read of the subquery for all keys (operators/keyed_subquery.h); null when it does not qualify.
  std::unique_ptr<KeyedSubquery> keyed;
  bool negated = false;  // NOT IN
  // kQuantifiedSubquery: the comparison, and whether every row must satisfy it (ALL) or one.
  CompareOp compare_op = CompareOp::kEq;
  bool all = false;
  bool correlated =
      true;  // reads rows of enclosing queries; otherwise evaluated once per statement
  mutable bool cached = false;
  mutable uint64_t cached_epoch = 0;  // the statement run the cache belongs to
  mutable std::vector<Value> cache;   // uncorrelated IN: the subquery's values
  mutable Value cached_value;
};

class CaseExpr : public BoundExpr {
 public:
  explicit CaseExpr(SqlType t) : BoundExpr(BoundKind::kCase, t) {}
  // args: [operand?] when1 then1 when2 then2 ... [else]
  Value Eval(Context& ctx) const override;
  bool has_operand = false;
  bool has_else = false;
};

class CastExpr : public BoundExpr {
 public:
  CastExpr(SqlType t, bool explicit_cast, int st)
      : BoundExpr(BoundKind::kCast, t), is_explicit(explicit_cast), style(st) {}
  Value Eval(Context& ctx) const override;
  bool is_explicit;
  int style;
  bool is_try = false;  // TRY_CAST / TRY_CONVERT: NULL where the value does not convert
};

// A built-in function (the binder picks the implementation).
class FunctionExpr : public BoundExpr {
 public:
  using Impl = std::function<Value(Context&, const FunctionExpr&)>;
  FunctionExpr(SqlType t, std::string n, Impl f)
      : BoundExpr(BoundKind::kFunction, t), name(std::move(n)), impl(std::move(f)) {}
  Value Eval(Context& ctx) const override;
  std::string name;
  Impl impl;
  DatePart date_part{};  // of the date-part functions (DATEADD, DATEDIFF, ...)
};

// Visits e and every expression below it (not into subqueries).
void VisitExpr(const BoundExpr& e, const std::function<void(const BoundExpr&)>& f);

}  // namespace engine
