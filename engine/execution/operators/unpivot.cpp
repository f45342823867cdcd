/*
 * Streams the unpivoted rows, keeping the current input row in in_ and the place to resume in
 * next_listed_ between calls to Next, so one input row is held at a time.
 */
#include "engine/execution/operators/unpivot.h"

namespace engine {

void UnpivotSource::Open(Context& ctx) {
  input_->Open(ctx);
  have_row_ = false;
}

bool UnpivotSource::Next(Context& ctx, std::vector<Value>* row) {
  for (;;) {
    if (!have_row_) {
      if (!input_->Next(ctx, &in_)) return false;
      have_row_ = true;
      next_listed_ = 0;
    }
    while (next_listed_ < listed_.size()) {
      const size_t i = next_listed_++;
      const Value& v = in_[static_cast<size_t>(listed_[i])];
      if (v.is_null()) continue;
      row->clear();
      for (int k : kept_) row->push_back(in_[static_cast<size_t>(k)]);
      // The name column follows the kept ones, so with two kept columns its type is that of
      // columns[2].
      row->push_back(Value::String(names_[i], columns[kept_.size()].type));
      row->push_back(v);
      return true;
    }
    have_row_ = false;
  }
}

void UnpivotSource::Explain(PlanText& out, int depth) const {
  std::string values;
  for (const std::string& n : names_) values += (values.empty() ? "(N'" : "), (N'") + n + "'";
  out.Add(depth, "Nested Loops(Inner Join)");
  input_->Explain(out, depth + 1);
  // The loop leaves the last name's parenthesis open, so the first one here closes it.
  out.Add(depth + 1, "Constant Scan(VALUES:(" + values + ")))");
}

}  // namespace engine
