/*
 * Skips the leading rows of its input when opened, then passes the others through until an
 * optional limit is used up. Open checks both counts before it opens the input, and sets left_,
 * which Next counts down.
 */
#include "engine/execution/operators/offset_fetch.h"

#include "engine/execution/exec_errors.h"
#include "engine/types/operations.h"

namespace engine {
namespace {

// A row count's value as a bigint; NULL counts as none (no rows skipped or returned).
int64_t RowCount(Context& ctx, const BoundExpr& e) {
  Value v = e.Eval(ctx);
  // A NULL fetch count thus becomes 0 and is refused by Open, while a NULL offset skips nothing.
  if (v.is_null()) return 0;
  return ConvertValue(v, SqlType::BigInt()).int_value();
}

}  // namespace

OffsetFetchSource::OffsetFetchSource(std::unique_ptr<RowSource> input, BoundExprPtr offset,
                                     BoundExprPtr fetch, std::string offset_text,
                                     std::string fetch_text)
    : input_(std::move(input)),
      offset_(std::move(offset)),
      fetch_(std::move(fetch)),
      offset_text_(std::move(offset_text)),
      fetch_text_(std::move(fetch_text)) {
  columns = input_->columns;
}

void OffsetFetchSource::Open(Context& ctx) {
  const int64_t skip = RowCount(ctx, *offset_);
  if (skip < 0) throw errors::NegativeOffset();
  left_ = -1;
  if (fetch_) {
    left_ = RowCount(ctx, *fetch_);
    if (left_ < 1) throw errors::FetchNotPositive();
  }
  input_->Open(ctx);
  std::vector<Value> row;
  // An offset past the end just drains the input; the input must then go on returning false when
  // Next asks it again.
  for (int64_t i = 0; i < skip && input_->Next(ctx, &row); ++i) {
  }
}

bool OffsetFetchSource::Next(Context& ctx, std::vector<Value>* row) {
  // Tested before reading, so no row past the limit is pulled from the input; -1 never reaches 0,
  // as only positive counts are decremented.
  if (left_ == 0) return false;
  if (!input_->Next(ctx, row)) return false;
  if (left_ > 0) --left_;
  return true;
}

void OffsetFetchSource::Explain(PlanText& out, int depth) const {
  std::string text = "Top(OFFSET EXPRESSION:((" + offset_text_ + "))";
  if (fetch_) text += ",TOP EXPRESSION:((" + fetch_text_ + "))";
  out.Add(depth, text + ")");
  input_->Explain(out, depth + 1);
}

}  // namespace engine
