#include "engine/execution/binding/bound_expr.h"

#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/plan.h"

namespace engine {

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
    case GlobalVar::kVersion:
      return Value::NVarChar("Microsoft SQL Server 2008 R2 (SP3) - 10.50.6000.34 (X64)");
    case GlobalVar::kSpid:
      return Value::Integer(TypeId::kSmallInt, s.spid);
    case GlobalVar::kServerName:
      return Value::NVarChar(s.hooks ? s.hooks->ServerName() : "");
    case GlobalVar::kNestLevel:
      return Value::Int(0);
    case GlobalVar::kDateFirst:
      return Value::Integer(TypeId::kTinyInt, 7);
    case GlobalVar::kLanguage:
      return Value::NVarChar("us_english");
    case GlobalVar::kLockTimeout:
      return Value::Int(s.lock_timeout);
  }
  return Value();
}

Value ArithmeticExpr::Eval(Context& ctx) const {
  Value a = args[0]->Eval(ctx);
  Value b = args[1]->Eval(ctx);
  return Arithmetic(op, a, b);
}

Value NegateExpr::Eval(Context& ctx) const {
  Value a = args[0]->Eval(ctx);
  return kind == BoundKind::kBitNot ? BitNot(a) : Negate(a);
}

Value CompareExpr::Eval(Context& ctx) const {
  Value a = args[0]->Eval(ctx);
  Value b = args[1]->Eval(ctx);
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
  switch (kind) {
    case BoundKind::kAnd: {
      std::optional<bool> a = args[0]->Test(ctx);
      if (a && !*a) return Value::Bit(false);
      std::optional<bool> b = args[1]->Test(ctx);
      if (b && !*b) return Value::Bit(false);
      if (a && b) return Value::Bit(true);
      return Value::Null(SqlType::Bit());
    }
    case BoundKind::kOr: {
      std::optional<bool> a = args[0]->Test(ctx);
      if (a && *a) return Value::Bit(true);
      std::optional<bool> b = args[1]->Test(ctx);
      if (b && *b) return Value::Bit(true);
      if (a && b) return Value::Bit(false);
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
      if (args.size() > 2) {
        Value e = args[2]->Eval(ctx);
        if (e.is_null()) return Value::Null(SqlType::Bit());
        std::string es = ConvertValue(e, SqlType::NVarChar(1)).str();
        if (!es.empty()) esc = static_cast<unsigned char>(es[0]);
      }
      std::string t = text.type().IsCharacter()
                          ? text.str()
                          : ConvertValue(text, SqlType::NVarChar(SqlType::kMax)).str();
      std::string p = pattern.type().IsCharacter()
                          ? pattern.str()
                          : ConvertValue(pattern, SqlType::NVarChar(SqlType::kMax)).str();
      bool m = LikeMatch(t, p, esc);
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

Value SubqueryExpr::Eval(Context& ctx) const {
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
    case BoundKind::kInSubquery: {
      Value x = args[0]->Eval(ctx);
      if (!correlated && !cached) {
        cache.clear();
        std::vector<Value> row;
        source->Open(ctx);
        while (source->Next(ctx, &row)) cache.push_back(row[0]);
        source->Close(ctx);
        cached = true;
      }
      bool unknown = false;
      bool found = false;
      auto consider = [&](const Value& v) {
        if (x.is_null()) {
          unknown = true;
          return;
        }
        std::optional<int> c = Compare(x, v);
        if (!c) {
          unknown = true;
        } else if (*c == 0) {
          found = true;
        }
      };
      if (!correlated) {
        for (const auto& v : cache) {
          consider(v);
          if (found) break;
        }
      } else {
        std::vector<Value> row;
        source->Open(ctx);
        while (!found && source->Next(ctx, &row)) consider(row[0]);
        source->Close(ctx);
      }
      if (found) return Value::Bit(!negated);
      if (unknown) return Value::Null(SqlType::Bit());
      return Value::Bit(negated);
    }
    default:
      break;
  }
  return Value();
}

Value CaseExpr::Eval(Context& ctx) const {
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

Value CastExpr::Eval(Context& ctx) const {
  return ConvertValue(args[0]->Eval(ctx), type,
                      is_explicit ? ConversionKind::kExplicit : ConversionKind::kImplicit, style);
}

void VisitExpr(const BoundExpr& e, const std::function<void(const BoundExpr&)>& f) {
  f(e);
  for (const auto& a : e.args) VisitExpr(*a, f);
}

}  // namespace engine
