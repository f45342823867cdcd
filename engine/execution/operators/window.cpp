/*
 * Computes window functions over rows that are already buffered, writing each result into the
 * function's slot of the row. For each function in turn, ComputeOne evaluates its inputs for every
 * row, sorts row positions by partition and order keys, and cuts them into runs of equal partition
 * keys. ComputePartition then works on one run at a time, in positions 0 to n - 1. Only positions
 * are sorted, so the buffered rows themselves stay in the order they came in.
 */
#include "engine/execution/operators/window.h"

#include <algorithm>
#include <numeric>

#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/aggregate_state.h"

namespace engine {
namespace {

// The values one function reads from each row, evaluated once per row.
struct RowInputs {
  std::vector<Value> partition, order;
  Value value, count, absent;
};

// Compares key by key, the first difference deciding. A null descending treats every key as
// ascending, which is enough for callers that only test for equality.
int CompareKeys(const std::vector<Value>& a, const std::vector<Value>& b,
                const std::vector<bool>* descending) {
  for (size_t i = 0; i < a.size(); ++i) {
    int c = CompareForSort(a[i], b[i]);
    if (c != 0) return descending && (*descending)[i] ? -c : c;
  }
  return 0;
}

int64_t NonNegative(const Value& v) {
  if (v.is_null()) return 0;
  return ConvertValue(v, SqlType::BigInt()).int_value();
}

// The first and last position (inclusive) of a frame bound's row for the row at `i` of a
// partition of `n` rows whose peers are [peer_first, peer_last].
int64_t BoundPosition(const FrameBound& b, bool rows, bool is_start, int64_t i, int64_t n,
                      int64_t peer_first, int64_t peer_last) {
  // The result may lie outside the partition. An end at unbounded preceding gives -1 and a start
  // at unbounded following gives n, so that such a frame comes out empty.
  switch (b.kind) {
    case FrameBound::Kind::kUnboundedPreceding:
      return is_start ? 0 : -1;
    case FrameBound::Kind::kPreceding:
      return i - b.offset;
    case FrameBound::Kind::kCurrentRow:
      // Without rows, the current row stands for all its peers: with order keys 5, 7, 7, 9 the row
      // at position 1 starts at 1 and ends at 2.
      if (rows) return i;
      return is_start ? peer_first : peer_last;
    case FrameBound::Kind::kFollowing:
      return i + b.offset;
    case FrameBound::Kind::kUnboundedFollowing:
      return is_start ? n : n - 1;
  }
  return i;
}

// One partition: `idx` holds the positions of its rows in the block, in window order.
void ComputePartition(Context& ctx, const WindowFunction& fn, const std::vector<size_t>& idx,
                      std::vector<RowInputs>& in, std::vector<std::vector<Value>>& rows) {
  const auto n = static_cast<int64_t>(idx.size());
  // Both helpers take a position within the partition and map it through idx to the row in the
  // block.
  auto out = [&](int64_t i) -> Value& {
    return rows[idx[static_cast<size_t>(i)]][static_cast<size_t>(fn.slot)];
  };
  auto input = [&](int64_t i) -> RowInputs& { return in[idx[static_cast<size_t>(i)]]; };
  // Peer groups: rows equal in every ORDER BY key.
  std::vector<int64_t> peer_first(static_cast<size_t>(n)), peer_last(static_cast<size_t>(n));
  // Sorted input puts peers side by side, so comparing with the previous row is enough. Keys 5, 7,
  // 7, 9 give peer_first 0, 1, 1, 3, and the backward pass then gives peer_last 0, 2, 2, 3.
  for (int64_t i = 0; i < n; ++i) {
    const bool same = i > 0 && CompareKeys(input(i).order, input(i - 1).order, nullptr) == 0;
    peer_first[static_cast<size_t>(i)] = same ? peer_first[static_cast<size_t>(i - 1)] : i;
  }
  for (int64_t i = n - 1; i >= 0; --i) {
    const bool same =
        i + 1 < n && peer_first[static_cast<size_t>(i + 1)] == peer_first[static_cast<size_t>(i)];
    peer_last[static_cast<size_t>(i)] = same ? peer_last[static_cast<size_t>(i + 1)] : i;
  }
  // Clamps the bounds to the partition, so one preceding at row 0 starts at 0. An empty frame
  // shows as lo > hi, which the callers must allow for.
  auto frame = [&](int64_t i, int64_t* lo, int64_t* hi) {
    const int64_t pf = peer_first[static_cast<size_t>(i)], pl = peer_last[static_cast<size_t>(i)];
    *lo = std::max<int64_t>(0, BoundPosition(fn.start, fn.rows_frame, true, i, n, pf, pl));
    *hi = std::min<int64_t>(n - 1, BoundPosition(fn.end, fn.rows_frame, false, i, n, pf, pl));
  };
  switch (fn.kind) {
    case WindowKind::kRowNumber:
      for (int64_t i = 0; i < n; ++i) out(i) = Value::BigInt(i + 1);
      return;
    case WindowKind::kRank:
      // Peers share the rank of their first row and leave a gap after them: keys 5, 7, 7, 9 rank
      // 1, 2, 2, 4.
      for (int64_t i = 0; i < n; ++i)
        out(i) = Value::BigInt(peer_first[static_cast<size_t>(i)] + 1);
      return;
    case WindowKind::kDenseRank: {
      int64_t rank = 0;
      for (int64_t i = 0; i < n; ++i) {
        // Counts peer groups instead of rows, so the same keys give 1, 2, 2, 3.
        if (peer_first[static_cast<size_t>(i)] == i) ++rank;
        out(i) = Value::BigInt(rank);
      }
      return;
    }
    case WindowKind::kNtile: {
      if (n == 0) return;
      // The group count is taken from the partition's first row and holds for all of it.
      const Value& c = input(0).count;
      if (c.is_null() || NonNegative(c) <= 0) {
        throw errors::NotSupported("an NTILE group count that is not a positive integer");
      }
      // Capped at n so that size is at least 1 and no group is empty. Seven rows in three groups
      // give size 2 and larger 1, hence groups of 3, 2 and 2.
      const int64_t groups = std::min(NonNegative(c), n);
      const int64_t size = n / groups, larger = n % groups;  // the first `larger` hold one more
      int64_t group = 1, left = size + (larger > 0 ? 1 : 0);
      for (int64_t i = 0; i < n; ++i) {
        if (left == 0) {
          ++group;
          left = size + (group <= larger ? 1 : 0);
        }
        out(i) = Value::BigInt(group);
        --left;
      }
      return;
    }
    case WindowKind::kLag:
    case WindowKind::kLead:
      for (int64_t i = 0; i < n; ++i) {
        // The distance is 1 when none was given; a NULL one counts as 0 and reads the row itself.
        const int64_t off = fn.count ? NonNegative(input(i).count) : 1;
        const int64_t j = fn.kind == WindowKind::kLag ? i - off : i + off;
        // The fallback for a position outside the partition comes from the current row, not from a
        // neighbour.
        Value v = j >= 0 && j < n ? input(j).value : input(i).absent;
        out(i) = v.is_null() ? Value::Null(fn.type) : ConvertValue(v, fn.type);
      }
      return;
    case WindowKind::kFirstValue:
    case WindowKind::kLastValue:
      for (int64_t i = 0; i < n; ++i) {
        int64_t lo = 0, hi = 0;
        frame(i, &lo, &hi);
        if (lo > hi) {
          out(i) = Value::Null(fn.type);
        } else {
          out(i) = input(fn.kind == WindowKind::kFirstValue ? lo : hi).value;
        }
      }
      return;
    case WindowKind::kAggregate: {
      // From the partition's start the frame only grows: one running state. Otherwise each
      // row's frame is accumulated afresh.
      const bool running = fn.start.kind == FrameBound::Kind::kUnboundedPreceding;
      AggState state;
      int64_t added = 0;  // rows [0, added) are in `state`
      for (int64_t i = 0; i < n; ++i) {
        int64_t lo = 0, hi = 0;
        frame(i, &lo, &hi);
        if (running) {
          // hi never falls as i grows, so each value is added once for the whole partition. While
          // hi is below 0 nothing is added, and the result is that of an aggregate over no rows.
          for (; added <= hi; ++added) AccumulateValue(fn.agg, state, input(added).value, ctx);
          out(i) = FinishAggregate(fn.agg, state);
          continue;
        }
        AggState s;
        for (int64_t j = lo; j <= hi; ++j) AccumulateValue(fn.agg, s, input(j).value, ctx);
        out(i) = FinishAggregate(fn.agg, s);
      }
      return;
    }
  }
}

void ComputeOne(Context& ctx, int level, std::vector<std::vector<Value>>& rows,
                const WindowFunction& fn) {
  std::vector<RowInputs> in(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    // Indexed afresh for each row: a subquery evaluated below may grow ctx.frames.
    ctx.frames[static_cast<size_t>(level)] = rows[r].data();
    RowInputs& x = in[r];
    for (const auto& p : fn.partition) x.partition.push_back(p->Eval(ctx));
    for (const auto& o : fn.order) x.order.push_back(o->Eval(ctx));
    // An aggregate takes its argument from its own spec; COUNT(*) has none, and value then stays
    // as constructed.
    if (fn.kind == WindowKind::kAggregate) {
      if (fn.agg.arg) x.value = fn.agg.arg->Eval(ctx);
    } else if (fn.value) {
      x.value = fn.value->Eval(ctx);
    }
    if (fn.count) x.count = fn.count->Eval(ctx);
    if (fn.absent) x.absent = fn.absent->Eval(ctx);
  }
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Partition keys come first, which brings the rows of a partition together. The sort is stable,
  // so rows equal in all keys are numbered in the order they were buffered.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int c = CompareKeys(in[a].partition, in[b].partition, nullptr);
    if (c != 0) return c < 0;
    return CompareKeys(in[a].order, in[b].order, &fn.descending) < 0;
  });
  std::vector<size_t> part;
  for (size_t k = 0; k < order.size(); ++k) {
    part.push_back(order[k]);
    // The end-of-list test must come first, as it keeps order[k + 1] within bounds.
    const bool last = k + 1 == order.size() ||
                      CompareKeys(in[order[k]].partition, in[order[k + 1]].partition, nullptr) != 0;
    if (!last) continue;
    ComputePartition(ctx, fn, part, in, rows);
    part.clear();
  }
}

}  // namespace

// Leaves ctx.frames[level] pointing at the last buffered row when there are rows, since ComputeOne
// does not restore it.
void ComputeWindows(Context& ctx, int level, std::vector<std::vector<Value>>* rows,
                    const std::vector<std::unique_ptr<WindowFunction>>& functions) {
  for (const auto& fn : functions) ComputeOne(ctx, level, *rows, *fn);
}

}  // namespace engine
