// Window functions of a query block: ranking (ROW_NUMBER, RANK, DENSE_RANK, NTILE), aggregates
// over a window (COUNT, SUM, AVG, MIN, MAX) and offsets (LAG, LEAD, FIRST_VALUE, LAST_VALUE).
//
// They are computed after WHERE, grouping and HAVING and before DISTINCT, ORDER BY and TOP: the
// block (SpecSource) keeps its rows' frames, ComputeWindows writes each function's value into a
// slot of every frame, and the select list and ORDER BY read those slots. The rows of the block
// are held once (the sorted input of the windows); nothing else is buffered.
//
// Thread safety: bound once, evaluated by the one thread running the statement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/execution/operators/plan.h"

namespace engine {

enum class WindowKind {
  kRowNumber,
  kRank,
  kDenseRank,
  kNtile,
  kAggregate,
  kLag,
  kLead,
  kFirstValue,
  kLastValue,
};

// One end of a frame, in rows from the current row (ROWS) or its peers (RANGE).
struct FrameBound {
  enum class Kind { kUnboundedPreceding, kPreceding, kCurrentRow, kFollowing, kUnboundedFollowing };
  Kind kind = Kind::kCurrentRow;
  int64_t offset = 0;  // kPreceding / kFollowing
};

struct WindowFunction {
  WindowKind kind = WindowKind::kRowNumber;
  AggregateSpec agg;    // kAggregate: the aggregate (its slot unused)
  BoundExprPtr value;   // LAG, LEAD, FIRST_VALUE, LAST_VALUE: the value read from another row
  BoundExprPtr count;   // NTILE: the number of groups; LAG/LEAD: the offset (null: 1)
  BoundExprPtr absent;  // LAG/LEAD: the value where the offset leaves the partition (null: NULL)
  std::vector<BoundExprPtr> partition;
  std::vector<BoundExprPtr> order;
  std::vector<bool> descending;
  // The frame aggregates, FIRST_VALUE and LAST_VALUE read: as written, else the whole partition
  // without ORDER BY, else RANGE BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW.
  bool rows_frame = false;
  FrameBound start, end;
  int slot = 0;  // where each row's value is written
  SqlType type;
  std::string text;  // as written (shown in plans)
};

// Computes every function over the block's rows (each a frame of the block at `level`), writing
// the values into the rows' slots. Leaves ctx.frames[level] pointing at the last row evaluated.
void ComputeWindows(Context& ctx, int level, std::vector<std::vector<Value>>* rows,
                    const std::vector<std::unique_ptr<WindowFunction>>& functions);

}  // namespace engine
