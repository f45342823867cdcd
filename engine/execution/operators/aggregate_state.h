// The running state of one aggregate over the rows of a group or of a window frame, shared by
// grouping (SpecSource) and window functions (window.h).
//
// Thread safety: one state per group or frame, used by one thread.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/execution/operators/plan.h"

namespace engine {

struct AggState {
  int64_t count = 0;
  Value acc;  // running SUM/MIN/MAX
  std::unordered_set<std::string> seen;
  // STRING_AGG's values as text, each after its separator (none before the first) and with
  // its WITHIN GROUP keys.
  struct Part {
    std::vector<Value> keys;
    std::string separator, text;
  };
  std::vector<Part> parts;
};

// Adds the current row (the aggregate's argument evaluated in `ctx`) to the state.
void Accumulate(const AggregateSpec& a, AggState& s, Context& ctx);
// Adds a value already evaluated (ignored when NULL); COUNT(*) counts it whatever it is. `ctx`
// is read only by STRING_AGG (its separator and WITHIN GROUP keys).
void AccumulateValue(const AggregateSpec& a, AggState& s, const Value& v, Context& ctx);
// The aggregate's value over what was accumulated (NULL over nothing, but 0 for COUNT).
Value FinishAggregate(const AggregateSpec& a, AggState& s);

}  // namespace engine
