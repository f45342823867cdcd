// Binding of window functions: f(...) OVER ([PARTITION BY ...] [ORDER BY ...] [ROWS|RANGE ...]).
// Each function is a row of a table (its name, arguments, whether OVER needs ORDER BY, whether a
// frame may be written); the aggregates take their typing from the aggregate binder.
#include <memory>

#include "engine/common/ascii.h"
#include "engine/common/scope_guard.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/window.h"

namespace engine {
namespace {

struct WindowEntry {
  std::string_view name;  // upper case
  WindowKind kind;
  // Both limits are inclusive, so equal values mean an exact count: NTILE takes one argument,
  // while LAG takes one to three.
  size_t min_args, max_args;
  bool needs_order;    // OVER must have ORDER BY (4112)
  bool frame_allowed;  // ROWS/RANGE may be written (else 10752)
};

// Aggregates such as SUM have no row here, and BindWindow reaches them through IsAggregateName
// instead. Adding one would make IsWindowOnlyName claim it and would bypass MakeAggregate.
constexpr WindowEntry kWindowFunctions[] = {
    {"ROW_NUMBER", WindowKind::kRowNumber, 0, 0, true, false},
    {"RANK", WindowKind::kRank, 0, 0, true, false},
    {"DENSE_RANK", WindowKind::kDenseRank, 0, 0, true, false},
    {"NTILE", WindowKind::kNtile, 1, 1, true, false},
    {"LAG", WindowKind::kLag, 1, 3, true, false},
    {"LEAD", WindowKind::kLead, 1, 3, true, false},
    {"FIRST_VALUE", WindowKind::kFirstValue, 1, 1, true, true},
    {"LAST_VALUE", WindowKind::kLastValue, 1, 1, true, true},
};

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Null is the normal answer for an unknown name.
const WindowEntry* FindWindowFunction(std::string_view upper_name) {
  for (const WindowEntry& e : kWindowFunctions) {
    if (e.name == upper_name) return &e;
  }
  return nullptr;
}

FrameBound ToBound(const ast::WindowBound& b) {
  FrameBound out;
  switch (b.kind) {
    case ast::WindowBound::Kind::kUnboundedPreceding:
      out.kind = FrameBound::Kind::kUnboundedPreceding;
      break;
    case ast::WindowBound::Kind::kPreceding:
      out.kind = FrameBound::Kind::kPreceding;
      break;
    case ast::WindowBound::Kind::kCurrentRow:
      out.kind = FrameBound::Kind::kCurrentRow;
      break;
    case ast::WindowBound::Kind::kFollowing:
      out.kind = FrameBound::Kind::kFollowing;
      break;
    case ast::WindowBound::Kind::kUnboundedFollowing:
      out.kind = FrameBound::Kind::kUnboundedFollowing;
      break;
  }
  // Bounds without a number leave the offset at its FrameBound default; the text "3" becomes 3.
  if (!b.offset.empty()) out.offset = std::stoll(b.offset);
  return out;
}

// The frame as written, or the default one.
void SetFrame(const ast::WindowSpec& w, WindowFunction* fn) {
  // Without a written frame, ORDER BY decides the end: SUM(x) OVER (ORDER BY d) is a running
  // total, while SUM(x) OVER () covers the whole partition. Both are RANGE frames.
  if (!w.frame) {
    fn->rows_frame = false;
    fn->start.kind = FrameBound::Kind::kUnboundedPreceding;
    fn->end.kind =
        w.order_by.empty() ? FrameBound::Kind::kUnboundedFollowing : FrameBound::Kind::kCurrentRow;
    return;
  }
  fn->rows_frame = w.frame->rows;
  fn->start = ToBound(w.frame->start);
  fn->end = ToBound(w.frame->end);
  auto offset_bound = [](const FrameBound& b) {
    return b.kind == FrameBound::Kind::kPreceding || b.kind == FrameBound::Kind::kFollowing;
  };
  // ROWS 2 PRECEDING passes, RANGE 2 PRECEDING does not. The throw happens before BindWindow
  // stores the function, so the block keeps no half-built entry.
  if (!fn->rows_frame && (offset_bound(fn->start) || offset_bound(fn->end))) {
    throw errors::NotSupported("RANGE with a number of rows PRECEDING or FOLLOWING");
  }
}

}  // namespace

bool IsWindowOnlyName(std::string_view upper_name) {
  return FindWindowFunction(upper_name) != nullptr;
}

BoundExprPtr Binder::BindWindow(const ast::FunctionCall& f, Scope* scope) {
  if (!scope || !scope->window_block) throw errors::WindowedFunctionPlacement();
  if (scope->in_aggregate_arg || scope->in_window_arg) throw errors::WindowedFunctionInAggregate();
  const std::string name = UpperAscii(f.name.name);
  const ast::WindowSpec& w = *f.over;
  auto fn = std::make_unique<WindowFunction>();
  // The flag must be raised after the check above, or the function would reject itself. It stays
  // up while arguments, PARTITION BY and ORDER BY are bound, so a window function nested in any of
  // them ends in 4109.
  ScopedValue<bool> in_window(scope->in_window_arg, true);
  // A name with a schema matches neither branch and ends in NotSupported.
  const WindowEntry* entry = f.name.schema.empty() ? FindWindowFunction(name) : nullptr;
  if (entry) {
    if (f.args.size() < entry->min_args || f.args.size() > entry->max_args) {
      throw errors::WrongArgumentCount(name, static_cast<int>(entry->min_args));
    }
    if (entry->needs_order && w.order_by.empty()) throw errors::WindowOrderRequired(name);
    if (!entry->frame_allowed && w.frame) throw errors::WindowFrameNotAllowed(name);
    if (f.distinct) throw errors::DistinctWithOver();
    fn->kind = entry->kind;
    switch (entry->kind) {
      case WindowKind::kNtile:
        fn->count = BindExpr(*f.args[0], scope);
        fn->type = SqlType::BigInt();
        break;
      case WindowKind::kLag:
      case WindowKind::kLead:
      case WindowKind::kFirstValue:
      case WindowKind::kLastValue:
        fn->value = BindExpr(*f.args[0], scope);
        fn->type = fn->value->type;
        if (f.args.size() > 1) fn->count = BindExpr(*f.args[1], scope);
        if (f.args.size() > 2) {
          fn->absent = BindExpr(*f.args[2], scope);
          // LAG(NULL, 1, 5) has no type from its first argument, so it takes the type of the 5.
          if (fn->type.id == TypeId::kNull) fn->type = fn->absent->type;
        }
        break;
      default:
        fn->type = SqlType::BigInt();
        break;
    }
  } else if (f.name.schema.empty() && IsAggregateName(name) && name != "STRING_AGG") {
    if (f.distinct) throw errors::DistinctWithOver();
    if (w.frame && w.order_by.empty()) throw errors::WindowOrderRequired(name);
    fn->kind = WindowKind::kAggregate;
    fn->agg = MakeAggregate(f, scope, &scope->in_window_arg);
    fn->type = fn->agg.type;
  } else {
    throw errors::NotSupported("the function " + f.name.name + " with an OVER clause");
  }
  SetFrame(w, fn.get());
  for (const auto& p : w.partition_by) fn->partition.push_back(BindExpr(*p, scope));
  for (const auto& o : w.order_by) {
    fn->order.push_back(BindExpr(*o.expr, scope));
    // Entry i of descending belongs to entry i of order; the two lists must grow together.
    fn->descending.push_back(o.descending);
  }
  fn->text = f.ToString();
  fn->slot = scope->next_slot++;
  // Type and slot are copied first because the move below leaves fn empty. The call itself is
  // replaced by a column that reads this slot.
  const SqlType type = fn->type;
  const int slot = fn->slot;
  scope->window_block->windows.push_back(std::move(fn));
  return std::make_unique<ColumnExpr>(type, scope->level, slot);
}

}  // namespace engine
