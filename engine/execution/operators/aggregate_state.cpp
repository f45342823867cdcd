#include "engine/execution/operators/aggregate_state.h"

#include <algorithm>

namespace engine {

// STRING_AGG: the parts in WITHIN GROUP's order (as they came when none), joined.
namespace {

Value FinishStringAgg(const AggregateSpec& a, AggState& s) {
  if (s.parts.empty()) return Value::Null(a.type);
  std::stable_sort(s.parts.begin(), s.parts.end(), [&](const auto& x, const auto& y) {
    for (size_t i = 0; i < a.order_keys.size(); ++i) {
      int c = CompareForSort(x.keys[i], y.keys[i]);
      if (c != 0) return a.order_descending[i] ? c > 0 : c < 0;
    }
    return false;
  });
  std::string out;
  for (size_t i = 0; i < s.parts.size(); ++i) {
    if (i > 0) out += s.parts[i].separator;
    out += s.parts[i].text;
  }
  return Value::String(std::move(out), a.type);
}

}  // namespace

Value FinishAggregate(const AggregateSpec& a, AggState& s) {
  switch (a.kind) {
    case AggKind::kCount:
    case AggKind::kCountStar:
      if (a.type.id == TypeId::kBigInt) return Value::BigInt(s.count);
      return Value::Int(s.count);
    case AggKind::kSum:
    case AggKind::kMin:
    case AggKind::kMax:
      if (s.count == 0) return Value::Null(a.type);
      return ConvertValue(s.acc, a.type);
    case AggKind::kAvg: {
      if (s.count == 0) return Value::Null(a.type);
      Value n = Value::BigInt(s.count);
      return ConvertValue(Arithmetic(ArithOp::kDiv, s.acc, n), a.type);
    }
    case AggKind::kStringAgg:
      return FinishStringAgg(a, s);
  }
  return Value();
}

void Accumulate(const AggregateSpec& a, AggState& s, Context& ctx) {
  if (a.kind == AggKind::kCountStar) {
    ++s.count;
    return;
  }
  AccumulateValue(a, s, a.arg->Eval(ctx), ctx);
}

void AccumulateValue(const AggregateSpec& a, AggState& s, const Value& v, Context& ctx) {
  if (a.kind == AggKind::kCountStar) {
    ++s.count;
    return;
  }
  if (v.is_null()) return;
  if (a.distinct) {
    std::string k;
    AppendGroupKey(v, &k);
    if (!s.seen.insert(k).second) return;
  }
  ++s.count;
  switch (a.kind) {
    case AggKind::kCount:
    case AggKind::kCountStar:
      break;
    case AggKind::kStringAgg: {
      AggState::Part part;
      for (const auto& k : a.order_keys) part.keys.push_back(k->Eval(ctx));
      Value sep = a.separator->Eval(ctx);
      if (!sep.is_null()) part.separator = ConvertValue(sep, a.type).str();
      part.text = ConvertValue(v, a.type).str();
      s.parts.push_back(std::move(part));
      break;
    }
    case AggKind::kSum:
    case AggKind::kAvg:
      if (s.count == 1) {
        s.acc = ConvertValue(v, a.kind == AggKind::kSum ? a.type : v.type());
        if (a.kind == AggKind::kAvg && v.type().IsInteger())
          s.acc = ConvertValue(v, SqlType::BigInt());
        if (a.kind == AggKind::kAvg && v.type().id == TypeId::kDecimal) {
          s.acc = ConvertValue(v, SqlType::Decimal(38, v.type().scale));
        }
      } else {
        s.acc = ConvertValue(Arithmetic(ArithOp::kAdd, s.acc, v), s.acc.type());
      }
      break;
    case AggKind::kMin:
    case AggKind::kMax: {
      if (s.count == 1) {
        s.acc = v;
      } else {
        std::optional<int> c = Compare(v, s.acc);
        if (c && ((a.kind == AggKind::kMin && *c < 0) || (a.kind == AggKind::kMax && *c > 0))) {
          s.acc = v;
        }
      }
      break;
    }
  }
}

}  // namespace engine
