// ORDER BY ... OFFSET n ROWS [FETCH NEXT m ROWS ONLY]: the rows of a sorted query expression
// from the (n+1)th on, at most m of them.
//
// Thread safety: one statement's plan; used by one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "engine/execution/operators/plan.h"

namespace engine {

class OffsetFetchSource : public RowSource {
 public:
  // REQUIRES: `offset` set (fetch may be null: every row after the offset). The counts are
  // evaluated at Open: 10742 for a negative offset, 10744 for a fetch count below one.
  OffsetFetchSource(std::unique_ptr<RowSource> input, BoundExprPtr offset, BoundExprPtr fetch,
                    std::string offset_text, std::string fetch_text);
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override { input_->Close(ctx); }
  void Explain(PlanText& out, int depth) const override;

 private:
  std::unique_ptr<RowSource> input_;
  BoundExprPtr offset_, fetch_;
  std::string offset_text_, fetch_text_;
  int64_t left_ = -1;  // rows still to return; -1: no limit
};

}  // namespace engine
