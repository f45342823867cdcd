// The join order of one query block's FROM clause: which source is read first, which next.
//
// The sources ("units") are numbered in the order the query writes them. A unit that is the
// null-supplying side of an outer join stays where it is written, and so does everything written
// before it relative to everything after it: only runs of inner-joined units between outer joins
// are reordered, each among itself (inner joins commute; moving a unit across an outer join would
// change which rows get NULLs). Within a run the order is built greedily: a unit joined by a
// condition to the units already placed comes before one that is not (no cross product while a
// joining condition is available), and among those the one whose step is cheapest by the
// estimates. The written order is kept unless the chosen one is estimated clearly cheaper, so a
// query that is already well written keeps its row order.
//
// Pure computation over estimates: no catalogue, no storage. Not thread-safe per estimator.
#pragma once

#include <vector>

namespace engine {

// How a unit's rows are reached when it is joined after a set of others.
enum class JoinAccess {
  kScan,    // read whole for every row before it (nothing better applies)
  kSeek,    // an index lookup per row before it
  kHash,    // read once into a hash of its equality columns, then probed per row before it
  kRescan,  // a derived table or view: its query run again for every row before it
};

struct JoinStep {
  JoinAccess access = JoinAccess::kScan;
  double table_rows = 1;   // the rows it holds (estimated for derived tables)
  double per_probe = 1;    // rows it yields per row before it, after its conditions
  bool connected = false;  // a condition joins it to the units before it
};

// The facts the order search asks for; implemented by planning over the bound conditions.
class JoinEstimator {
 public:
  virtual ~JoinEstimator() = default;
  // The step of joining `unit` after the units marked in `before` (none marked: read first).
  virtual JoinStep Estimate(int unit, const std::vector<bool>& before) = 0;
};

// The estimated cost of a step from `outer_rows` rows before it; also the rows after it.
double StepCost(const JoinStep& s, double outer_rows, bool first, double* rows_after);

// The order to read the units in (a permutation of 0..n-1). `outer[i]`: unit i is the
// null-supplying side of an outer join (it keeps its written place).
std::vector<int> ChooseJoinOrder(const std::vector<bool>& outer, JoinEstimator& est);

}  // namespace engine
