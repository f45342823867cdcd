// Plan nodes and row sources.
//
// A PlanNode produces the rows of a FROM clause: each Next() writes the node's columns into the
// slots of its query block's frame (ctx.frames[level]). A RowSource produces the output rows of a
// query expression (select list values), built from plan nodes plus filtering, grouping, sorting,
// DISTINCT, TOP and set operators.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/table_storage.h"
#include "engine/execution/binding/bound_expr.h"

namespace engine {

class PlanNode {
 public:
  virtual ~PlanNode() = default;
  virtual void Open(Context& ctx) = 0;
  virtual bool Next(Context& ctx) = 0;
  virtual void Close(Context& /*ctx*/) {}
  // Sets the node's slots to NULL (the unmatched side of an outer join).
  virtual void SetNull(Context& ctx) = 0;
};
using PlanNodePtr = std::unique_ptr<PlanNode>;

// The slot array of the query block at nesting level `level`.
inline Value* Frame(Context& ctx, int level) {
  return ctx.frames[static_cast<size_t>(level)];
}

// A key of an equality on a column, made of the column's type; nullopt when no row can hold it
// (NULL, or a value the type cannot hold: too large, too long). A key that does not convert at
// all throws the comparison's own error.
std::optional<Value> KeyForColumn(Value key, const SqlType& column_type);

// Rows of a user table: a full scan, or a seek on an index's equality with key expressions
// evaluated at Open (so an inner table of a join seeks per outer row). Writes columns to slots
// [first_slot, first_slot + n) and the row id (bigint) to first_slot + n. (A table that no index
// serves but which is read again and again is a HashedRereadNode, hashed_reread.h.)
class TableScanNode : public PlanNode {
 public:
  TableScanNode(const TableDef* table, int level, int first_slot);
  void Open(Context& ctx) override;
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override;
  void SetNull(Context& ctx) override;

  const TableDef* table;
  int level, first_slot;
  std::vector<int> seek_positions;      // column positions
  std::vector<BoundExprPtr> seek_keys;  // one per position
  // The columns any expression reads (the others are not fetched); null: all of them.
  std::shared_ptr<std::vector<bool>> used;

 private:
  std::unique_ptr<RowReader> reader_;
  std::vector<Value> row_;
  // The frame whose slots of unread columns were filled (with NULLs) since the last Open: later
  // rows into it move only the columns read.
  const Value* filled_frame_ = nullptr;
};

// Rows computed by a function (catalogue views): materialised at Open.
class GeneratedNode : public PlanNode {
 public:
  using Generator = std::function<std::vector<std::vector<Value>>(Context&)>;
  GeneratedNode(Generator g, int level, int first_slot, int ncols)
      : gen_(std::move(g)), level_(level), first_slot_(first_slot), ncols_(ncols) {}
  void Open(Context& ctx) override;
  bool Next(Context& ctx) override;
  void SetNull(Context& ctx) override;

 private:
  Generator gen_;
  int level_, first_slot_, ncols_;
  std::vector<std::vector<Value>> rows_;
  size_t pos_ = 0;
};

class RowSource;

// A derived table or view: rows of a query expression copied into slots.
class DerivedNode : public PlanNode {
 public:
  DerivedNode(std::unique_ptr<RowSource> src, int level, int first_slot, int ncols);
  ~DerivedNode() override;
  void Open(Context& ctx) override;
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override;
  void SetNull(Context& ctx) override;

 private:
  std::unique_ptr<RowSource> src_;
  int level_, first_slot_, ncols_;
  std::vector<Value> row_;
};

// One empty row: SELECT without FROM.
class SingleRowNode : public PlanNode {
 public:
  void Open(Context&) override { done_ = false; }
  bool Next(Context&) override {
    if (done_) return false;
    done_ = true;
    return true;
  }
  void SetNull(Context&) override {}

 private:
  bool done_ = false;
};

class FilterNode : public PlanNode {
 public:
  FilterNode(PlanNodePtr child, BoundExprPtr pred)
      : child_(std::move(child)), pred_(std::move(pred)) {}
  void Open(Context& ctx) override { child_->Open(ctx); }
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override { child_->Close(ctx); }
  void SetNull(Context& ctx) override { child_->SetNull(ctx); }

 private:
  PlanNodePtr child_;
  BoundExprPtr pred_;
};

// Nested loops: for each left row, the right side is opened anew (seeking on left values where it
// can). left_outer keeps left rows without a match, with the right side NULL.
class NestedLoopNode : public PlanNode {
 public:
  NestedLoopNode(PlanNodePtr left, PlanNodePtr right, BoundExprPtr cond, bool left_outer)
      : left_(std::move(left)),
        right_(std::move(right)),
        cond_(std::move(cond)),
        left_outer_(left_outer) {}
  void Open(Context& ctx) override;
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override;
  void SetNull(Context& ctx) override;

 private:
  PlanNodePtr left_, right_;
  BoundExprPtr cond_;
  bool left_outer_;
  bool have_left_ = false, matched_ = false;
};

struct SortKey {
  int column;
  bool descending;
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual void Open(Context& ctx) = 0;
  virtual bool Next(Context& ctx, std::vector<Value>* row) = 0;
  virtual void Close(Context& /*ctx*/) {}
  std::vector<ColumnInfo> columns;  // visible output columns
};

enum class AggKind { kCount, kCountStar, kSum, kAvg, kMin, kMax, kStringAgg };

struct AggregateSpec {
  AggKind kind;
  BoundExprPtr arg;  // null for COUNT(*)
  bool distinct = false;
  int slot = 0;
  SqlType type;  // result type
  // STRING_AGG: the separator, and WITHIN GROUP's order (keys, each descending or not).
  BoundExprPtr separator;
  std::vector<BoundExprPtr> order_keys;
  std::vector<bool> order_descending;
};

// One SELECT block.
class SpecSource : public RowSource {
 public:
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override;

  int level = 0;
  int num_slots = 0;
  PlanNodePtr from;
  BoundExprPtr where;
  bool aggregate = false;
  std::vector<BoundExprPtr> group_keys;
  std::vector<int> group_slots;
  std::vector<AggregateSpec> aggs;
  BoundExprPtr having;
  std::vector<BoundExprPtr> outputs;  // visible columns, then hidden sort keys
  bool distinct = false;
  std::vector<SortKey> order;
  BoundExprPtr top;
  bool top_percent = false;
  // SELECT @v = ... ORDER BY: the visible columns are computed after the sort, row after row in
  // sorted order, so each assignment reads the variables as the previous sorted row left them.
  // The rows are sorted with their frames kept beside the sort keys. Not with DISTINCT.
  bool outputs_after_sort = false;

 private:
  bool Produce(Context& ctx, std::vector<Value>* row);  // next projected row before sort/top
  void Materialize(Context& ctx);
  void Aggregate(Context& ctx);
  std::vector<Value> frame_;
  std::vector<std::vector<Value>> rows_;
  size_t pos_ = 0;
  bool materialized_ = false;
  int64_t limit_ = -1, produced_ = 0;
  std::vector<std::vector<Value>> groups_;  // aggregate mode: per group, key+agg slot values
  size_t group_pos_ = 0;
};

// UNION [ALL] / EXCEPT / INTERSECT, with ORDER BY over the combined rows.
class SetOpSource : public RowSource {
 public:
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override;

  enum class Op { kUnion, kUnionAll, kExcept, kIntersect } op = Op::kUnionAll;
  std::unique_ptr<RowSource> left, right;
  // UNION ALL only: the inputs after `right` of a run a UNION ALL b UNION ALL c ..., held flat
  // so that a run of any length is opened, read and destroyed without recursion.
  std::vector<std::unique_ptr<RowSource>> more;
  std::vector<SqlType> types;  // per output column
  std::vector<SortKey> order;

 private:
  // UNION ALL without ORDER BY streams: each input's rows in turn (input_ is the one being read).
  enum class Stream { kNone, kInputs, kDone } stream_ = Stream::kNone;
  size_t input_ = 0;
  size_t InputCount() const { return 2 + more.size(); }
  RowSource& Input(size_t i) const { return i == 0 ? *left : i == 1 ? *right : *more[i - 2]; }
  void Convert(std::vector<Value>& row) const;
  std::vector<std::vector<Value>> rows_;
  size_t pos_ = 0;
};

// Sorts rows by keys (stable), NULLs first.
void SortRows(std::vector<std::vector<Value>>* rows, const std::vector<SortKey>& keys);

}  // namespace engine
