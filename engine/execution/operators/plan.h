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
#include "engine/common/key_index.h"
#include "engine/execution/binding/bound_expr.h"

namespace engine {

// A plan shown as text (SET SHOWPLAN_TEXT): one line per operator, each input below its operator
// and indented one step further, in the layout of the server's text plans ("  |--Nested
// Loops(...)", "       |--Index Seek(...)").
class PlanText {
 public:
  explicit PlanText(std::string database) : database_(std::move(database)) {}
  void Add(int depth, const std::string& text);
  // [database].[dbo].[table], or [database].[dbo].[table].[index] with an index.
  std::string Object(const TableDef& t, const IndexDef* ix = nullptr) const;
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string database_;
  std::vector<std::string> lines_;
};

class PlanNode {
 public:
  virtual ~PlanNode() = default;
  virtual void Open(Context& ctx) = 0;
  virtual bool Next(Context& ctx) = 0;
  virtual void Close(Context& /*ctx*/) {}
  // Sets the node's slots to NULL (the unmatched side of an outer join).
  virtual void SetNull(Context& ctx) = 0;
  // Adds the node's operators to a shown plan (operators/explain.cpp).
  virtual void Explain(PlanText& out, int depth) const = 0;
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
  void Explain(PlanText& out, int depth) const override;

  const TableDef* table;
  int level, first_slot;
  std::vector<int> seek_positions;       // column positions
  std::vector<BoundExprPtr> seek_keys;   // one per position
  const IndexDef* seek_index = nullptr;  // the index the seek goes through (shown in plans)
  std::vector<std::string> seek_texts;   // the keys as written (shown in plans)
  // The columns any expression reads (the others are not fetched); null: all of them.
  std::shared_ptr<std::vector<bool>> used;
  // A full scan reads only the rows whose row id is above rowid_after and at most rowid_last (a
  // cursor reading on from the row it is on, or one row again); unset: no bound.
  std::optional<int64_t> rowid_after, rowid_last;

  // Makes the columns read that `early` does not mark late: a full scan then reads the early ones
  // as it goes, and the late ones of a row only when Complete asks for them (by its row id). The
  // driving table of a query block reads so what its conditions need, and the rest only for the
  // rows the block keeps. Where most rows are kept, the scan goes back to reading whole rows.
  // REQUIRES: before the first Open; no seek and no row id bounds.
  void SetLate(std::vector<bool> early);
  // Reads the late columns of the row Next gave last, unless they are read.
  void Complete(Context& ctx);

 private:
  std::unique_ptr<RowReader> reader_;
  std::vector<Value> row_;
  std::vector<bool> early_;  // empty: no late columns
  // While reading late: the reader of the early columns, that of the late ones by row id, the
  // rows read and completed since the scan opened, and the row given last.
  std::unique_ptr<RowReader> early_reader_, late_reader_;
  std::vector<Value> late_row_;
  bool late_ = false, complete_ = true;
  int64_t read_ = 0, completed_ = 0, rowid_ = 0;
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
  void Explain(PlanText& out, int depth) const override;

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
  void Explain(PlanText& out, int depth) const override;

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
  void Explain(PlanText& out, int depth) const override;

 private:
  bool done_ = false;
};

class FilterNode : public PlanNode {
 public:
  // `text`: the condition as written (shown in plans).
  FilterNode(PlanNodePtr child, BoundExprPtr pred, std::string text = {})
      : child_(std::move(child)), pred_(std::move(pred)), text_(std::move(text)) {}
  void Open(Context& ctx) override { child_->Open(ctx); }
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override { child_->Close(ctx); }
  void SetNull(Context& ctx) override { child_->SetNull(ctx); }
  void Explain(PlanText& out, int depth) const override;

 private:
  PlanNodePtr child_;
  BoundExprPtr pred_;
  std::string text_;
};

// Nested loops: for each left row, the right side is opened anew (seeking on left values where it
// can). left_outer keeps left rows without a match, with the right side NULL. A right side that
// is a hashed re-read makes it a hash join (shown so in plans).
class NestedLoopNode : public PlanNode {
 public:
  // `text`: the condition as written (shown in plans).
  NestedLoopNode(PlanNodePtr left, PlanNodePtr right, BoundExprPtr cond, bool left_outer,
                 std::string text = {})
      : left_(std::move(left)),
        right_(std::move(right)),
        cond_(std::move(cond)),
        left_outer_(left_outer),
        text_(std::move(text)) {}
  void Open(Context& ctx) override;
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override;
  void SetNull(Context& ctx) override;
  void Explain(PlanText& out, int depth) const override;

 private:
  PlanNodePtr left_, right_;
  BoundExprPtr cond_;
  bool left_outer_;
  std::string text_;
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
  // Adds the source's operators to a shown plan (operators/explain.cpp).
  virtual void Explain(PlanText& out, int depth) const = 0;
  // Read as a view or derived table: `read` marks the columns the reader reads (it fills while
  // the reader binds, before any row is read). A source may leave the others NULL instead of
  // computing them; by default it computes them all.
  virtual void SetColumnsRead(std::shared_ptr<const std::vector<bool>> /*read*/) {}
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

struct WindowFunction;  // window.h

// One SELECT block.
class SpecSource : public RowSource {
 public:
  SpecSource();
  ~SpecSource() override;
  SpecSource(const SpecSource&) = delete;
  SpecSource& operator=(const SpecSource&) = delete;
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override;
  void Explain(PlanText& out, int depth) const override;
  // Without DISTINCT, a column not read is not computed.
  void SetColumnsRead(std::shared_ptr<const std::vector<bool>> read) override {
    columns_read_ = std::move(read);
  }
  // The row of a group of no rows: the outputs with each aggregate over nothing (COUNT 0, the
  // others NULL) and the grouping keys NULL. REQUIRES: aggregate, no HAVING, not open.
  std::vector<Value> EmptyGroupRow(Context& ctx);

  int level = 0;
  int num_slots = 0;
  PlanNodePtr from;
  // The scan in `from` with late columns (TableScanNode::SetLate), completed for each row `from`
  // gives before the row is used; null when none.
  TableScanNode* late_scan = nullptr;
  BoundExprPtr where;
  bool aggregate = false;
  std::vector<BoundExprPtr> group_keys;
  std::vector<int> group_slots;
  std::vector<AggregateSpec> aggs;
  BoundExprPtr having;
  // Window functions (window.h), computed over the rows left after WHERE, grouping and HAVING,
  // each into a slot the outputs read.
  std::vector<std::unique_ptr<WindowFunction>> windows;
  std::vector<BoundExprPtr> outputs;  // visible columns, then hidden sort keys
  bool distinct = false;
  std::vector<SortKey> order;
  BoundExprPtr top;
  bool top_percent = false;
  // SELECT @v = ... ORDER BY: the visible columns are computed after the sort, row after row in
  // sorted order, so each assignment reads the variables as the previous sorted row left them.
  // The rows are sorted with their frames kept beside the sort keys. Not with DISTINCT.
  bool outputs_after_sort = false;
  // The columns of a source (a table, view or derived table) that some select list items alone
  // read: `mask` is the source's mask of columns fetched, `base` the columns the rest of the block
  // reads, and `items` per output the columns it adds. At the first Open, a mask becomes its base
  // and the columns of the outputs computed, so an output never read fetches nothing.
  struct ItemColumns {
    std::shared_ptr<std::vector<bool>> mask;
    std::vector<bool> base;
    std::vector<std::pair<size_t, std::vector<size_t>>> items;
  };
  std::vector<ItemColumns> item_columns;
  // As written, for plans: the grouping keys, the ORDER BY items (with ASC/DESC), the TOP value.
  std::vector<std::string> group_texts, order_texts;
  std::string top_text;

 private:
  bool Produce(Context& ctx, std::vector<Value>* row);  // next projected row before sort/top
  // Sets the frame to the next row after WHERE, grouping and HAVING (and window functions).
  bool NextFrame(Context& ctx);
  bool NextQualified(Context& ctx);              // NextFrame without the window functions
  std::vector<std::vector<Value>> window_rows_;  // the frames, with their window values
  size_t window_pos_ = 0;
  void Materialize(Context& ctx);
  void Aggregate(Context& ctx);
  std::vector<Value> frame_;
  std::vector<std::vector<Value>> rows_;
  size_t pos_ = 0;
  bool materialized_ = false;
  // DISTINCT without ORDER BY or TOP PERCENT streams: the keys of the rows given so far, each row
  // given when its key is new (the rows themselves are not kept).
  KeyIndex seen_;
  int64_t limit_ = -1, produced_ = 0;
  std::vector<std::vector<Value>> groups_;  // aggregate mode: per group, key+agg slot values
  size_t group_pos_ = 0;
  std::shared_ptr<const std::vector<bool>> columns_read_;
  // Per output, whether it is computed (set at Open): a column read or sorted on, a hidden sort
  // key, or every one with DISTINCT or when the reader reads them all.
  std::vector<bool> computed_;
  bool masks_set_ = false;  // item_columns applied
};

// UNION [ALL] / EXCEPT / INTERSECT, with ORDER BY over the combined rows.
class SetOpSource : public RowSource {
 public:
  void Open(Context& ctx) override;
  bool Next(Context& ctx, std::vector<Value>* row) override;
  void Close(Context& ctx) override;
  void Explain(PlanText& out, int depth) const override;
  // UNION ALL passes the columns read on to its inputs; the others need every column.
  void SetColumnsRead(std::shared_ptr<const std::vector<bool>> read) override;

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

// The first `limit` rows of those added, in the order SortRows would give them (TOP n ORDER BY),
// holding no more than `limit` rows at a time.
class TopSorter {
 public:
  TopSorter(std::vector<SortKey> keys, size_t limit) : keys_(std::move(keys)), limit_(limit) {}
  void Add(std::vector<Value> row);
  // The rows kept, sorted; the sorter is empty after.
  std::vector<std::vector<Value>> Take();

 private:
  using Entry = std::pair<uint64_t, std::vector<Value>>;  // arrival number, row
  bool Before(const Entry& a, const Entry& b) const;
  std::vector<SortKey> keys_;
  size_t limit_;
  uint64_t seq_ = 0;
  std::vector<Entry> heap_;  // a max-heap: its front is the last of the rows kept
};

}  // namespace engine
