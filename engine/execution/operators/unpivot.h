// UNPIVOT: each row of its input becomes one row per listed column whose value is not NULL,
// holding the other columns, the listed column's name and its value.
//
// Thread safety: used by the one thread running the statement.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/execution/operators/plan.h"

namespace engine {

class UnpivotSource : public RowSource {
 public:
  // `kept`: the input's columns passed through, in order; `listed`: the columns turned into rows,
  // with their names as written. Output: kept columns, the name column, the value column.
  UnpivotSource(std::unique_ptr<RowSource> input, std::vector<int> kept, std::vector<int> listed,
                std::vector<std::string> names)
      : input_(std::move(input)),
        kept_(std::move(kept)),
        listed_(std::move(listed)),
        names_(std::move(names)) {}
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override { input_->Close(ctx); }
  void Explain(PlanText& out, int depth) const override;

 private:
  std::unique_ptr<RowSource> input_;
  std::vector<int> kept_, listed_;
  std::vector<std::string> names_;
  std::vector<Value> in_;
  size_t next_listed_ = 0;  // the next listed column of in_ to yield
  bool have_row_ = false;
};

}  // namespace engine
