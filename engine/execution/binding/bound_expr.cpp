#include "engine/execution/binding/bound_expr.h"

#include "engine/common/stack_depth.h"
#include "engine/execution/binding/functions/server_identity.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/keyed_subquery.h"
#include "engine/execution/operators/plan.h"
#include "engine/types/type_errors.h"

namespace engine {

BoundExpr::~BoundExpr() {
  bool deep = false;
  for (const auto& a : args) deep = deep || (a && !a->args.empty());
  if (!deep) return;
  // Each node is destroyed after its operands were moved out, so no destructor recurses.
  std::vector<BoundExprPtr> pending = std::move(args);
  while (!pending.empty()) {
    BoundExprPtr e = std::move(pending.back());
    pending.pop_back();
    if (!e) continue;
    for (auto& a : e->args) pending.push_back(std::move(a));
    e->args.clear();
  }
}

namespace {

// The nodes of a left-deep run of `kind` that starts at `top`, top first; the innermost node's
// left operand is of another kind.
template <typename Node>
std::vector<const Node*> LeftRun(const Node& top, BoundKind kind) {
  std::vector<const Node*> run{&top};
  while (run.back()->args[0]->kind == kind) {
    run.push_back(static_cast<const Node*>(run.back()->args[0].get()));
  }
  return run;
}

// Evaluation that recurses into operands checks the stack first.
void CheckStack() {
  if (StackNearlyExhausted()) throw errors::StackLimitReached();
}

}  // namespace

std::optional<bool> BoundExpr::Test(Context& ctx) const {
  Value v = Eval(ctx);
  if (v.is_null()) return std::nullopt;
  if (v.type().IsInteger()) return v.int_value() != 0;
  Value b = ConvertValue(v, SqlType::Bit());
  return b.int_value() != 0;
}

Value GlobalExpr::Eval(Context& ctx) const {
  SessionState& s = *ctx.session;
  switch (which) {
    case GlobalVar::kRowCount:
      return Value::Int(s.rowcount);
    case GlobalVar::kError:
      return Value::Int(s.error);
    case GlobalVar::kTranCount:
      return Value::Int(s.trancount);
    case GlobalVar::kIdentity:
      if (!s.last_identity) return Value::Null(SqlType::Decimal(38, 0));
      return Value::Decimal(*s.last_identity, 38, 0);
    case GlobalVar::kFetchStatus:
      return Value::Int(s.fetch_status);
    case GlobalVar::kCursorRows: {
      // -1 for a dynamic cursor, the number of rows for one read whole at OPEN, 0 without an
      // open cursor.
      CursorPtr c = s.last_opened.lock();
      if (!c || !c->open) return Value::Int(0);
      if (c->effective_kind() == Cursor::Kind::kDynamic) return Value::Int(-1);
      return Value::Int(static_cast<int64_t>(c->rows.size()));
    }
    case GlobalVar::kVersion:
      return Value::NVarChar(std::string(server_identity::kVersionText));
    case GlobalVar::kSpid:
      return Value::Integer(TypeId::kSmallInt, s.spid);
    case GlobalVar::kServerName:
      return Value::NVarChar(s.hooks ? s.hooks->ServerName() : "");
    case GlobalVar::kNestLevel:
      return Value::Int(s.nest_level);
    case GlobalVar::kDateFirst:
      return Value::Integer(TypeId::kTinyInt, s.options.datefirst);
    case GlobalVar::kLanguage:
      return Value::NVarChar(s.options.language);
    case GlobalVar::kOptions:
      return Value::Int(s.options.flags);
    case GlobalVar::kTextSize:
      return Value::Int(s.options.textsize);
    case GlobalVar::kLockTimeout:
      return Value::Int(s.options.lock_timeout);
  }
  return Value();
}

namespace {

// With ANSI_WARNINGS and ARITHABORT both OFF, a divide by zero or an arithmetic overflow makes
// the operation's result NULL rather than ending the statement.
bool ArithmeticErrorsGiveNull(const Context& ctx) {
  if (!ctx.session) return false;
  const SessionOptions& o = ctx.session->options;
  return !o.Has(SessionOptions::kAnsiWarnings) && !o.Has(SessionOptions::kArithAbort);
}

// Runs `op`; under ArithmeticErrorsGiveNull an arithmetic error gives NULL of `type` instead.
template <class Op>
Value NullOnArithmeticError(Context& ctx, const SqlType& type, const Op& op) {
  try {
    return op();
  } catch (const SqlError& e) {
    if (!errors::IsArithmeticError(e.number()) || !ArithmeticErrorsGiveNull(ctx)) throw;
    return Value::Null(type);
  }
}

// One operation of an arithmetic node on its operands' values.
Value Apply(Context& ctx, const ArithmeticExpr& e, const Value& a, const Value& b) {
  if (e.null_as_empty && a.is_null() != b.is_null()) {
    return ConvertValue(a.is_null() ? b : a, e.type);
  }
  return NullOnArithmeticError(ctx, e.type, [&] { return Arithmetic(e.op, a, b); });
}

}  // namespace

Value ArithmeticExpr::Eval(Context& ctx) const {
  if (args[0]->kind != BoundKind::kArithmetic) {
    CheckStack();
    Value a = args[0]->Eval(ctx);
    Value b = args[1]->Eval(ctx);
    return Apply(ctx, *this, a, b);
  }
  // a + b + c ...: from the innermost operation out, left operand before right.
  std::vector<const ArithmeticExpr*> run = LeftRun(*this, BoundKind::kArithmetic);
  Value acc = run.back()->args[0]->Eval(ctx);
  for (auto it = run.rbegin(); it != run.rend(); ++it) {
    Value b = (*it)->args[1]->Eval(ctx);
    acc = Apply(ctx, **it, acc, b);
  }
  return acc;
}

Value NegateExpr::Eval(Context& ctx) const {
  CheckStack();
  Value a = args[0]->Eval(ctx);
  if (kind == BoundKind::kBitNot) return BitNot(a);
  return NullOnArithmeticError(ctx, type, [&] { return Negate(a); });
}

Value CompareExpr::Eval(Context& ctx) const {
  CheckStack();
  Value a = args[0]->Eval(ctx);
  Value b = args[1]->Eval(ctx);
  if (null_equals_null && (a.is_null() || b.is_null())) {
    const bool equal = a.is_null() && b.is_null();
    return Value::Bit(op == CompareOp::kEq ? equal : !equal);
  }
  std::optional<int> c = Compare(a, b);
  if (!c) return Value::Null(SqlType::Bit());
  switch (op) {
    case CompareOp::kEq:
      return Value::Bit(*c == 0);
    case CompareOp::kNe:
      return Value::Bit(*c != 0);
    case CompareOp::kLt:
      return Value::Bit(*c < 0);
    case CompareOp::kLe:
      return Value::Bit(*c <= 0);
    case CompareOp::kGt:
      return Value::Bit(*c > 0);
    case CompareOp::kGe:
      return Value::Bit(*c >= 0);
  }
  return Value();
}

Value LogicalExpr::Eval(Context& ctx) const {
  CheckStack();
  switch (kind) {
    case BoundKind::kAnd:
    case BoundKind::kOr: {
      // a AND b AND c ... (or OR): from the innermost operation out. The first operand that
      // decides (false for AND, true for OR) decides the whole run, and nothing after it is
      // evaluated; otherwise the result is unknown when any operand was.
      const bool decider = kind == BoundKind::kOr;
      std::vector<const LogicalExpr*> run = LeftRun(*this, kind);
      std::optional<bool> acc = run.back()->args[0]->Test(ctx);
      if (acc && *acc == decider) return Value::Bit(decider);
      for (auto it = run.rbegin(); it != run.rend(); ++it) {
        std::optional<bool> b = (*it)->args[1]->Test(ctx);
        if (b && *b == decider) return Value::Bit(decider);
        if (!b) acc.reset();
      }
      if (acc) return Value::Bit(!decider);
      return Value::Null(SqlType::Bit());
    }
    case BoundKind::kNot: {
      std::optional<bool> a = args[0]->Test(ctx);
      if (!a) return Value::Null(SqlType::Bit());
      return Value::Bit(!*a);
    }
    case BoundKind::kIsNull: {
      bool isnull = args[0]->Eval(ctx).is_null();
      return Value::Bit(negated ? !isnull : isnull);
    }
    case BoundKind::kLike: {
      Value text = args[0]->Eval(ctx);
      Value pattern = args[1]->Eval(ctx);
      if (text.is_null() || pattern.is_null()) return Value::Null(SqlType::Bit());
      std::optional<char32_t> esc;
      // Any Unicode operand makes the match Unicode, where trailing blanks count.
      bool unicode = text.type().IsUnicode() || pattern.type().IsUnicode();
      if (args.size() > 2) {
        Value e = args[2]->Eval(ctx);
        if (e.is_null()) return Value::Null(SqlType::Bit());
        unicode = unicode || e.type().IsUnicode();
        std::string es = ConvertValue(e, SqlType::NVarChar(1)).str();
        if (!es.empty()) esc = static_cast<unsigned char>(es[0]);
      }
      if (!text.type().IsCharacter()) text = ConvertValue(text, SqlType::NVarChar(SqlType::kMax));
      if (!pattern.type().IsCharacter())
        pattern = ConvertValue(pattern, SqlType::NVarChar(SqlType::kMax));
      if (!like_ || like_text_ != pattern.str() || like_escape_ != esc) {
        like_.emplace(pattern.str(), esc);
        like_text_ = pattern.str();
        like_escape_ = esc;
      }
      bool m = like_->Matches(text.str(), unicode);
      return Value::Bit(negated ? !m : m);
    }
    default:
      break;
  }
  return Value();
}

Value InListExpr::Eval(Context& ctx) const {
  Value x = args[0]->Eval(ctx);
  if (x.is_null()) return Value::Null(SqlType::Bit());
  bool unknown = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::optional<int> c = Compare(x, args[i]->Eval(ctx));
    if (!c) {
      unknown = true;
    } else if (*c == 0) {
      return Value::Bit(!negated);
    }
  }
  if (unknown) return Value::Null(SqlType::Bit());
  return Value::Bit(negated);
}

SubqueryExpr::SubqueryExpr(BoundKind k, SqlType t) : BoundExpr(k, t) {}
SubqueryExpr::~SubqueryExpr() = default;

namespace {

// x IN (values), NOT IN when negated: true when one equals x; unknown when none does but x or one
// of them is NULL; false when none does (an empty list included, whatever x is).
class InOutcome {
 public:
  explicit InOutcome(Value x) : x_(std::move(x)) {}
  // Considers one value; true once one equals x (no need to look further).
  bool Consider(const Value& v) {
    if (x_.is_null()) {
      unknown_ = true;
      return false;
    }
    std::optional<int> c = Compare(x_, v);
    if (!c) {
      unknown_ = true;
    } else if (*c == 0) {
      found_ = true;
    }
    return found_;
  }
  Value Result(bool negated) const {
    if (found_) return Value::Bit(!negated);
    if (unknown_) return Value::Null(SqlType::Bit());
    return Value::Bit(negated);
  }

 private:
  Value x_;
  bool found_ = false, unknown_ = false;
};

}  // namespace

Value SubqueryExpr::Eval(Context& ctx) const {
  if (!keyed || !keyed->Ready(ctx)) return EvalAsWritten(ctx);
  KeyedTable& table = keyed->table();
  switch (kind) {
    case BoundKind::kScalarSubquery: {
      KeyedTable::Hit hit = keyed->Find(ctx);
      if (hit.rows > 1) throw errors::SubqueryReturnedMany();
      if (hit.rows == 1) return table.ValueAt(hit.first);
      // No row has the key: no value, or the aggregates over no rows.
      return table.aggregate() ? table.empty_result() : Value::Null(type);
    }
    case BoundKind::kExists: {
      bool any = keyed->Find(ctx).rows > 0;
      return Value::Bit(negated ? !any : any);
    }
    case BoundKind::kInSubquery: {
      InOutcome in(args[0]->Eval(ctx));
      KeyedTable::Hit hit = keyed->Find(ctx);
      for (size_t i = hit.rows ? hit.first : KeyedTable::kNone; i != KeyedTable::kNone;
           i = table.NextValue(i)) {
        if (in.Consider(table.ValueAt(i))) break;
      }
      return in.Result(negated);
    }
    default:
      break;
  }
  return Value();
}

Value SubqueryExpr::EvalAsWritten(Context& ctx) const {
  if (cached && cached_epoch != ctx.epoch) cached = false;
  cached_epoch = ctx.epoch;
  switch (kind) {
    case BoundKind::kScalarSubquery: {
      if (!correlated && cached) return cached_value;
      std::vector<Value> row;
      source->Open(ctx);
      Value result = Value::Null(type);
      if (source->Next(ctx, &row)) {
        result = row[0];
        if (source->Next(ctx, &row)) {
          source->Close(ctx);
          throw errors::SubqueryReturnedMany();
        }
      }
      source->Close(ctx);
      if (!correlated) {
        cached = true;
        cached_value = result;
      }
      return result;
    }
    case BoundKind::kExists: {
      if (!correlated && cached) return cached_value;
      std::vector<Value> row;
      source->Open(ctx);
      bool any = source->Next(ctx, &row);
      source->Close(ctx);
      Value result = Value::Bit(negated ? !any : any);
      if (!correlated) {
        cached = true;
        cached_value = result;
      }
      return result;
    }
    case BoundKind::kQuantifiedSubquery: {
      // ALL: true when every row satisfies the comparison (so for no rows), false when one does
      // not, else unknown. ANY: true when one row does, false when none could, else unknown.
      Value x = args[0]->Eval(ctx);
      bool unknown = false;
      bool decided = false;
      std::vector<Value> row;
      source->Open(ctx);
      while (!decided && source->Next(ctx, &row)) {
        std::optional<int> c = Compare(x, row[0]);
        if (!c) {
          unknown = true;
          continue;
        }
        bool holds = false;
        switch (compare_op) {
          case CompareOp::kEq:
            holds = *c == 0;
            break;
          case CompareOp::kNe:
            holds = *c != 0;
            break;
          case CompareOp::kLt:
            holds = *c < 0;
            break;
          case CompareOp::kLe:
            holds = *c <= 0;
            break;
          case CompareOp::kGt:
            holds = *c > 0;
            break;
          case CompareOp::kGe:
            holds = *c >= 0;
            break;
        }
        decided = all ? !holds : holds;
      }
      source->Close(ctx);
      if (decided) return Value::Bit(!all);
      if (unknown) return Value::Null(SqlType::Bit());
      return Value::Bit(all);
    }
    case BoundKind::kInSubquery: {
      InOutcome in(args[0]->Eval(ctx));
      if (!correlated && !cached) {
        cache.clear();
        std::vector<Value> row;
        source->Open(ctx);
        while (source->Next(ctx, &row)) cache.push_back(row[0]);
        source->Close(ctx);
        cached = true;
      }
      if (!correlated) {
        for (const auto& v : cache) {
          if (in.Consider(v)) break;
        }
      } else {
        std::vector<Value> row;
        source->Open(ctx);
        while (source->Next(ctx, &row) && !in.Consider(row[0])) {
        }
        source->Close(ctx);
      }
      return in.Result(negated);
    }
    default:
      break;
  }
  return Value();
}

Value CaseExpr::Eval(Context& ctx) const {
  CheckStack();
  size_t i = 0;
  Value operand;
  if (has_operand) operand = args[i++]->Eval(ctx);
  size_t end = args.size() - (has_else ? 1 : 0);
  for (; i < end; i += 2) {
    bool hit;
    if (has_operand) {
      std::optional<int> c = Compare(operand, args[i]->Eval(ctx));
      hit = c && *c == 0;
    } else {
      std::optional<bool> t = args[i]->Test(ctx);
      hit = t && *t;
    }
    if (hit) return ConvertValue(args[i + 1]->Eval(ctx), type);
  }
  if (has_else) return ConvertValue(args.back()->Eval(ctx), type);
  return Value::Null(type);
}

Value FunctionExpr::Eval(Context& ctx) const {
  return NullOnArithmeticError(ctx, type, [&] { return impl(ctx, *this); });
}

Value CastExpr::Eval(Context& ctx) const {
  CheckStack();
  const ConversionKind conversion =
      is_explicit ? ConversionKind::kExplicit : ConversionKind::kImplicit;
  Value v = args[0]->Eval(ctx);
  if (!is_try) {
    return NullOnArithmeticError(ctx, type,
                                 [&] { return ConvertValue(v, type, conversion, style); });
  }
  try {
    return ConvertValue(v, type, conversion, style);
  } catch (const SqlError&) {
    return Value::Null(type);
  }
}

void VisitExpr(const BoundExpr& e, const std::function<void(const BoundExpr&)>& f) {
  // Depth first, operands in order, with a list of its own rather than the stack.
  std::vector<const BoundExpr*> pending{&e};
  while (!pending.empty()) {
    const BoundExpr* x = pending.back();
    pending.pop_back();
    f(*x);
    for (auto it = x->args.rbegin(); it != x->args.rend(); ++it) {
      if (*it) pending.push_back(it->get());
    }
  }
}

}  // namespace engine
