/*
 * Builds the whole result in Open, level by level, and lets Next hand out copies from that buffer.
 * The members read each level through *working, which therefore has to be filled before they are
 * opened.
 */
#include "engine/execution/operators/recursive_cte.h"

#include "engine/execution/exec_errors.h"

namespace engine {

void RecursiveCteSource::Open(Context& ctx) {
  rows_.clear();
  pos_ = 0;
  Rows level;
  std::vector<Value> row;
  anchor->Open(ctx);
  while (anchor->Next(ctx, &row)) level.push_back(row);
  anchor->Close(ctx);
  // Copied, not moved, because the loop below moves level into *working.
  rows_ = level;
  for (int depth = 1; !level.empty(); ++depth) {
    *working = std::move(level);
    level.clear();
    for (const auto& member : members) {
      member->Open(ctx);
      while (member->Next(ctx, &row)) level.push_back(row);
      member->Close(ctx);
    }
    if (level.empty()) break;
    // Checked only once the level is known to hold rows: with a limit of 2, a third level that
    // comes out empty ends the query normally.
    if (max_recursion != 0 && depth > max_recursion) {
      working->clear();
      throw errors::MaxRecursionExhausted(max_recursion);
    }
    rows_.insert(rows_.end(), level.begin(), level.end());
  }
  working->clear();
}

bool RecursiveCteSource::Next(Context&, std::vector<Value>* row) {
  if (pos_ >= rows_.size()) return false;
  *row = rows_[pos_++];
  return true;
}

void RecursiveCteSource::Close(Context&) {
  rows_.clear();
  pos_ = 0;
}

void RecursiveCteSource::Explain(PlanText& out, int depth) const {
  // The anchor, then the members that read the level before.
  out.Add(depth, "Concatenation");
  anchor->Explain(out, depth + 1);
  for (const auto& member : members) member->Explain(out, depth + 1);
}

}  // namespace engine
