// A recursive common table expression: the anchor's rows, then, level after level, the rows its
// recursive members make from the rows of the level before (the working rows they read as the
// CTE's name), until a level makes none.
//
// Thread safety: one statement's plan; used by one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/execution/operators/plan.h"

namespace engine {

class RecursiveCteSource : public RowSource {
 public:
  using Rows = std::vector<std::vector<Value>>;

  // Materialises every level at Open. Throws 530 when a level past `max_recursion` (0: no limit)
  // still makes rows.
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override;
  void Explain(PlanText& out, int depth) const override;

  std::string name;
  std::unique_ptr<RowSource> anchor;
  std::vector<std::unique_ptr<RowSource>> members;  // each reads *working as the CTE
  std::shared_ptr<Rows> working;                    // the rows of the level before
  int max_recursion = 100;

 private:
  Rows rows_;
  size_t pos_ = 0;
};

}  // namespace engine
