#include "engine/execution/planning/join_order.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace engine {

namespace {

// Relative prices of the work per row: an index lookup costs a few row visits, building a hash
// costs more than reading (and holds the rows in memory), a probe about one visit.
constexpr double kSeekCost = 3;
constexpr double kHashBuildCost = 3;
constexpr double kRescanCost = 2;
// The written order gives way only to an order estimated at least this many times cheaper.
constexpr double kReorderGain = 2;
// At most this many first units are tried for a run (the ones yielding fewest rows).
constexpr size_t kMaxStarts = 8;

struct Trial {
  std::vector<int> order;
  double cost = 0;
  double rows = 1;
};

// Appends `unit` to `t`, marking it in `placed`.
void Place(int unit, Trial* t, std::vector<bool>* placed, JoinEstimator& est) {
  bool first = std::none_of(placed->begin(), placed->end(), [](bool b) { return b; });
  JoinStep s = est.Estimate(unit, *placed);
  double after = 0;
  t->cost += StepCost(s, t->rows, first, &after);
  t->rows = after;
  t->order.push_back(unit);
  (*placed)[static_cast<size_t>(unit)] = true;
}

// Greedy completion of `run` (units not yet placed) after `start`: at each step the cheapest unit
// joined to those placed, else the cheapest of all; ties to the written order.
Trial Greedy(std::vector<int> run, Trial t, std::vector<bool> placed, JoinEstimator& est) {
  while (!run.empty()) {
    size_t best = 0;
    bool best_connected = false;
    double best_score = 0;
    for (size_t i = 0; i < run.size(); ++i) {
      JoinStep s = est.Estimate(run[i], placed);
      bool first = std::none_of(placed.begin(), placed.end(), [](bool b) { return b; });
      double after = 0;
      double score = StepCost(s, t.rows, first, &after) + after;
      bool better = i == 0 || (s.connected && !best_connected) ||
                    (s.connected == best_connected && score < best_score);
      if (better) {
        best = i;
        best_connected = s.connected;
        best_score = score;
      }
    }
    Place(run[best], &t, &placed, est);
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(best));
  }
  return t;
}

}  // namespace

double StepCost(const JoinStep& s, double outer_rows, bool first, double* rows_after) {
  double r = std::max(outer_rows, 1.0);
  *rows_after = outer_rows * s.per_probe;
  if (first) {
    return s.access == JoinAccess::kSeek ? kSeekCost + s.per_probe : s.table_rows;
  }
  switch (s.access) {
    case JoinAccess::kSeek:
      return r * (kSeekCost + s.per_probe);
    case JoinAccess::kHash:
      return kHashBuildCost * s.table_rows + r * (1 + s.per_probe);
    case JoinAccess::kRescan:
      return r * kRescanCost * s.table_rows;
    case JoinAccess::kScan:
      break;
  }
  return r * s.table_rows;
}

std::vector<int> ChooseJoinOrder(const std::vector<bool>& outer, JoinEstimator& est) {
  const int n = static_cast<int>(outer.size());
  Trial done;
  std::vector<bool> placed(outer.size(), false);
  int i = 0;
  while (i < n) {
    if (outer[static_cast<size_t>(i)]) {
      Place(i, &done, &placed, est);
      ++i;
      continue;
    }
    std::vector<int> run;
    for (; i < n && !outer[static_cast<size_t>(i)]; ++i) run.push_back(i);
    Trial written = done;
    std::vector<bool> written_placed = placed;
    // Whether the written order makes a cross product while a joining condition is available.
    bool avoidable_cross = false;
    for (size_t k = 0; k < run.size(); ++k) {
      bool first =
          std::none_of(written_placed.begin(), written_placed.end(), [](bool b) { return b; });
      if (!first && !est.Estimate(run[k], written_placed).connected) {
        for (size_t later = k + 1; later < run.size() && !avoidable_cross; ++later) {
          avoidable_cross = est.Estimate(run[later], written_placed).connected;
        }
      }
      Place(run[k], &written, &written_placed, est);
    }
    Trial best = written;
    bool any_before = std::any_of(placed.begin(), placed.end(), [](bool b) { return b; });
    std::vector<int> starts;
    if (any_before) {
      starts.push_back(-1);  // the run continues what is placed: no start of its own
    } else {
      // Try the units yielding the fewest rows read first, each as the start.
      std::vector<std::pair<double, int>> firsts;
      for (int u : run) firsts.emplace_back(est.Estimate(u, placed).per_probe, u);
      std::stable_sort(firsts.begin(), firsts.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t k = 0; k < firsts.size() && k < kMaxStarts; ++k)
        starts.push_back(firsts[k].second);
    }
    double best_cost = avoidable_cross ? std::numeric_limits<double>::infinity() : written.cost;
    const Trial* chosen = &written;
    Trial trial_best;
    for (int start : starts) {
      Trial t = done;
      std::vector<bool> p = placed;
      std::vector<int> rest = run;
      if (start >= 0) {
        Place(start, &t, &p, est);
        rest.erase(std::find(rest.begin(), rest.end(), start));
      }
      t = Greedy(std::move(rest), std::move(t), std::move(p), est);
      if (t.cost < best_cost) {
        best_cost = t.cost;
        trial_best = std::move(t);
        chosen = &trial_best;
      }
    }
    // Keep the written order unless it makes an avoidable cross product or the best is clearly
    // cheaper.
    if (chosen != &written &&
        (avoidable_cross || (written.cost - done.cost) > kReorderGain * (best_cost - done.cost))) {
      best = *chosen;
    }
    done = std::move(best);
    for (int u : run) placed[static_cast<size_t>(u)] = true;
  }
  return done.order;
}

}  // namespace engine
