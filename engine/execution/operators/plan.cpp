/*
 * Executes query plans one row at a time. Plan nodes write the current row into the frame of their
 * query level, where expressions find it through ctx.frames. SpecSource pulls from such a node,
 * filters, groups and applies window functions, and turns frames into output rows; SetOpSource
 * combines the rows of several sources. The calls run Open, Next until it returns false, then
 * Close, and Open resets what an earlier run left behind. Sorting, DISTINCT and the set operations
 * share the comparison and row-key helpers defined midway.
 */
#include "engine/execution/operators/plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/execution/exec_errors.h"
#include "engine/execution/operators/aggregate_state.h"
#include "engine/execution/operators/window.h"

namespace engine {

// ---- TableScanNode ----------------------------------------------------------------------------

std::optional<Value> KeyForColumn(Value key, const SqlType& column_type) {
  if (key.is_null()) return std::nullopt;
  if (key.type() == column_type) return key;
  try {
    return ConvertValue(key, column_type);
  } catch (const SqlError& e) {
    // A key outside the column type's range equals no stored value, such as 3000000000 sought in
    // an int column, so it counts as no match rather than an error.
    if (e.number() == 8115 || e.number() == 220) return std::nullopt;
    throw;
  }
}

TableScanNode::TableScanNode(const TableDef* t, int lvl, int first)
    : table(t), level(lvl), first_slot(first) {}

void TableScanNode::Open(Context& ctx) {
  // Makes the first Next of this scan fill all the table's slots again, whatever the frame held
  // before.
  filled_frame_ = nullptr;
  // Readers are made once and kept, so opening the node again, as a nested loop does for each left
  // row, only repositions them.
  if (!reader_) {
    reader_ = std::make_unique<RowReader>(ctx.file(), *table);
    if (used) reader_->SetColumns(*used);
  }
  complete_ = true;
  late_ = false;
  // Splitting a row's columns into early and late reads is done for plain full scans only, not for
  // seeks or row id ranges.
  if (!early_.empty() && seek_keys.empty() && !rowid_after && !rowid_last) {
    if (!early_reader_) {
      std::vector<bool> early(table->columns.size(), false), late(table->columns.size(), false);
      for (size_t i = 0; i < table->columns.size(); ++i) {
        const bool read = !used || (i < used->size() && (*used)[i]);
        early[i] = read && i < early_.size() && early_[i];
        // With columns a, b and c read and only a needed early, late becomes b and c; columns not
        // read at all are in neither set.
        late[i] = read && !early[i];
      }
      if (std::find(late.begin(), late.end(), true) == late.end()) {
        early_.clear();  // every column read is needed early: whole rows it is
      } else {
        early_reader_ = std::make_unique<RowReader>(ctx.file(), *table);
        early_reader_->SetColumns(early);
        late_reader_ = std::make_unique<RowReader>(ctx.file(), *table);
        late_reader_->SetColumns(late);
      }
    }
    // Tested again because the block above may just have given up the split.
    if (!early_.empty()) {
      late_ = true;
      read_ = completed_ = 0;
      early_reader_->OpenScan();
      return;
    }
  }
  if (seek_keys.empty()) {
    if (rowid_after || rowid_last) {
      // A bound that is not set becomes the end of the int64 range, so either one may be given
      // alone.
      reader_->OpenScanAfter(rowid_after.value_or(std::numeric_limits<int64_t>::min()),
                             rowid_last.value_or(std::numeric_limits<int64_t>::max()));
    } else {
      reader_->OpenScan();
    }
    return;
  }
  std::vector<Value> keys;
  keys.reserve(seek_keys.size());
  for (size_t i = 0; i < seek_keys.size(); ++i) {
    const SqlType& ct = table->columns[static_cast<size_t>(seek_positions[i])].type;
    std::optional<Value> k = KeyForColumn(seek_keys[i]->Eval(ctx), ct);
    if (!k) {
      // One unusable key turns all of them into NULLs; the seek is still opened, so Next and Close
      // need no special case.
      keys.assign(seek_positions.size(), Value());
      break;  // NULL keys match nothing
    }
    keys.push_back(std::move(*k));
  }
  reader_->OpenSeek(seek_positions, keys, false);
}

bool TableScanNode::Next(Context& ctx) {
  int64_t rowid;
  if (late_) {
    if (!early_reader_->Next(&rowid, &row_)) return false;
    Value* f = Frame(ctx, level);
    if (f != filled_frame_) {
      // Clears the late columns once per frame. Until Complete runs, they hold NULL or a value of
      // an earlier row, so a predicate tested before it may read only early columns.
      for (size_t i = 0; i < row_.size(); ++i) {
        f[first_slot + static_cast<int>(i)] = Value::Null(table->columns[i].type);
      }
      filled_frame_ = f;
    }
    for (int pos : early_reader_->columns())
      f[first_slot + pos] = std::move(row_[static_cast<size_t>(pos)]);
    // The slot after the table's last column holds the row id.
    f[first_slot + static_cast<int>(row_.size())] = Value::BigInt(rowid);
    ++read_;
    rowid_ = rowid;
    complete_ = false;
    return true;
  }
  if (!reader_->Next(&rowid, &row_)) return false;
  Value* f = Frame(ctx, level);
  // The first row sets the slots of all columns, including those not read; later rows replace just
  // the columns the reader delivers.
  if (f != filled_frame_) {
    for (size_t i = 0; i < row_.size(); ++i)
      f[first_slot + static_cast<int>(i)] = std::move(row_[i]);
    filled_frame_ = f;
  } else {
    for (int pos : reader_->columns())
      f[first_slot + pos] = std::move(row_[static_cast<size_t>(pos)]);
  }
  f[first_slot + static_cast<int>(row_.size())] = Value::BigInt(rowid);
  return true;
}

void TableScanNode::SetLate(std::vector<bool> early) {
  early_ = std::move(early);
}

void TableScanNode::Complete(Context& ctx) {
  // Repeated calls for one row cost nothing, and scans that read whole rows stay marked complete
  // from Open on.
  if (complete_) return;
  complete_ = true;
  Value* f = Frame(ctx, level);
  if (late_reader_->ReadRow(rowid_, &late_row_)) {
    for (int pos : late_reader_->columns())
      f[first_slot + pos] = std::move(late_row_[static_cast<size_t>(pos)]);
  }
  ++completed_;
  // Once enough rows have needed their late columns, the scan goes on with whole rows. It restarts
  // after rowid_, so the current row, already complete in the frame, is not returned twice.
  if (WholeRowsCostLess(read_, completed_)) {
    late_ = false;
    early_reader_->Close();
    reader_->OpenScanAfter(rowid_, std::numeric_limits<int64_t>::max());
  }
}

void TableScanNode::Close(Context&) {
  // All three are closed because a scan may have changed from the split readers to the whole one
  // midway.
  if (reader_) reader_->Close();
  if (early_reader_) early_reader_->Close();
  if (late_reader_) late_reader_->Close();
}

// Supplies the missing side of an outer join: NULLs of the columns' own types, and a NULL row id.
void TableScanNode::SetNull(Context& ctx) {
  Value* f = Frame(ctx, level);
  for (size_t i = 0; i < table->columns.size(); ++i) {
    f[first_slot + static_cast<int>(i)] = Value::Null(table->columns[i].type);
  }
  f[first_slot + static_cast<int>(table->columns.size())] = Value::Null(SqlType::BigInt());
}

// ---- GeneratedNode ----------------------------------------------------------------------------

void GeneratedNode::Open(Context& ctx) {
  // The generator runs again at each Open, so its rows follow the context of that moment.
  rows_ = gen_(ctx);
  pos_ = 0;
}

bool GeneratedNode::Next(Context& ctx) {
  if (pos_ >= rows_.size()) return false;
  Value* f = Frame(ctx, level_);
  auto& r = rows_[pos_++];
  for (int i = 0; i < ncols_; ++i) f[first_slot_ + i] = r[static_cast<size_t>(i)];
  return true;
}

void GeneratedNode::SetNull(Context& ctx) {
  Value* f = Frame(ctx, level_);
  for (int i = 0; i < ncols_; ++i) f[first_slot_ + i] = Value();
}

// ---- DerivedNode ------------------------------------------------------------------------------

DerivedNode::DerivedNode(std::unique_ptr<RowSource> src, int level, int first_slot, int ncols)
    : src_(std::move(src)), level_(level), first_slot_(first_slot), ncols_(ncols) {}
DerivedNode::~DerivedNode() = default;

void DerivedNode::Open(Context& ctx) {
  src_->Open(ctx);
}

bool DerivedNode::Next(Context& ctx) {
  if (!src_->Next(ctx, &row_)) return false;
  Value* f = Frame(ctx, level_);
  for (int i = 0; i < ncols_; ++i) f[first_slot_ + i] = std::move(row_[static_cast<size_t>(i)]);
  return true;
}

void DerivedNode::Close(Context& ctx) {
  src_->Close(ctx);
}

void DerivedNode::SetNull(Context& ctx) {
  Value* f = Frame(ctx, level_);
  for (int i = 0; i < ncols_; ++i) {
    f[first_slot_ + i] = Value::Null(src_->columns[static_cast<size_t>(i)].type);
  }
}

// ---- FilterNode / NestedLoopNode --------------------------------------------------------------

bool FilterNode::Next(Context& ctx) {
  while (child_->Next(ctx)) {
    std::optional<bool> t = pred_->Test(ctx);
    // An unknown result, an empty optional, drops the row just as false does.
    if (t && *t) return true;
  }
  return false;
}

void NestedLoopNode::Open(Context& ctx) {
  left_->Open(ctx);
  // The right side is not opened here but once per left row, in Next.
  have_left_ = false;
}

bool NestedLoopNode::Next(Context& ctx) {
  for (;;) {
    if (!have_left_) {
      if (!left_->Next(ctx)) return false;
      // Opened after the left row is in the frame, so that seek keys on the right side can use its
      // columns.
      right_->Open(ctx);
      have_left_ = true;
      matched_ = false;
    }
    while (right_->Next(ctx)) {
      // Without a condition each pair of rows qualifies.
      if (!cond_) {
        matched_ = true;
        return true;
      }
      std::optional<bool> t = cond_->Test(ctx);
      if (t && *t) {
        matched_ = true;
        return true;
      }
    }
    right_->Close(ctx);
    // Cleared before the outer row is returned, so the next call moves on to another left row.
    // With left rows 1 and 2 and a match for 1 only, the results are 1 with its match, then 2 with
    // NULLs.
    have_left_ = false;
    if (left_outer_ && !matched_) {
      right_->SetNull(ctx);
      return true;
    }
  }
}

void NestedLoopNode::Close(Context& ctx) {
  // The right side is open only while a left row is being matched; otherwise Next has closed it
  // already.
  if (have_left_) right_->Close(ctx);
  have_left_ = false;
  left_->Close(ctx);
}

void NestedLoopNode::SetNull(Context& ctx) {
  left_->SetNull(ctx);
  right_->SetNull(ctx);
}

// ---- Sorting ----------------------------------------------------------------------------------

namespace {

int CompareValues(const Value& a, const Value& b) {
  // For ordering, two NULLs are equal and a NULL is less than any other value.
  if (a.is_null() || b.is_null()) return a.is_null() == b.is_null() ? 0 : (a.is_null() ? -1 : 1);
  std::optional<int> c = Compare(a, b);
  return c ? *c : 0;
}

std::string RowKey(const std::vector<Value>& row, size_t n) {
  std::string key;
  // Values beyond the first n, such as hidden sort keys, do not take part in telling rows apart.
  for (size_t i = 0; i < n && i < row.size(); ++i) AppendGroupKey(row[i], &key);
  return key;
}

// Whether row a sorts before row b by the keys (NULLs first).
bool SortsBefore(const std::vector<Value>& a, const std::vector<Value>& b,
                 const std::vector<SortKey>& keys) {
  for (const auto& k : keys) {
    int c = CompareValues(a[static_cast<size_t>(k.column)], b[static_cast<size_t>(k.column)]);
    // Descending order reverses the sign for NULLs too, which therefore come last.
    if (c != 0) return k.descending ? c > 0 : c < 0;
  }
  return false;
}

}  // namespace

void SortRows(std::vector<std::vector<Value>>* rows, const std::vector<SortKey>& keys) {
  // Must be stable: rows with equal keys keep their order of arrival, and TopSorter's tie-break by
  // sequence number gives the same result.
  std::stable_sort(rows->begin(), rows->end(),
                   [&](const std::vector<Value>& a, const std::vector<Value>& b) {
                     return SortsBefore(a, b, keys);
                   });
}

bool TopSorter::Before(const Entry& a, const Entry& b) const {
  // Among equal keys the earlier row sorts first (as the stable sort does).
  if (SortsBefore(a.second, b.second, keys_)) return true;
  return !SortsBefore(b.second, a.second, keys_) && a.first < b.first;
}

void TopSorter::Add(std::vector<Value> row) {
  // With no room for a row, the heap would stay empty and heap_.front() below would be invalid.
  if (limit_ == 0) return;
  auto before = [this](const Entry& a, const Entry& b) { return Before(a, b); };
  Entry e{seq_++, std::move(row)};
  // The heap's front is the kept row that sorts last, the one to give up. With limit 2 and
  // ascending keys 5, 3, 4, the 4 replaces the 5; a further 6 would be dropped.
  if (heap_.size() < limit_) {
    heap_.push_back(std::move(e));
    std::push_heap(heap_.begin(), heap_.end(), before);
  } else if (before(e, heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), before);
    heap_.back() = std::move(e);
    std::push_heap(heap_.begin(), heap_.end(), before);
  }
}

std::vector<std::vector<Value>> TopSorter::Take() {
  auto before = [this](const Entry& a, const Entry& b) { return Before(a, b); };
  // Leaves the rows in final order, first row first; the sorter is empty afterwards.
  std::sort_heap(heap_.begin(), heap_.end(), before);
  std::vector<std::vector<Value>> rows;
  rows.reserve(heap_.size());
  for (auto& e : heap_) rows.push_back(std::move(e.second));
  heap_.clear();
  return rows;
}

// ---- SpecSource -------------------------------------------------------------------------------

void SpecSource::Aggregate(Context& ctx) {
  groups_.clear();
  group_pos_ = 0;
  KeyIndex index;  // group key -> its number, which indexes keys and states
  std::vector<std::vector<Value>> keys;
  std::vector<std::vector<AggState>> states;
  from->Open(ctx);
  while (from->Next(ctx)) {
    if (where) {
      std::optional<bool> t = where->Test(ctx);
      if (!t || !*t) continue;
    }
    // Late columns are read only for rows that passed the filter, and before the group keys and
    // aggregates that may need them.
    if (late_scan) late_scan->Complete(ctx);
    std::vector<Value> kv;
    kv.reserve(group_keys.size());
    std::string k;
    for (const auto& g : group_keys) {
      kv.push_back(g->Eval(ctx));
      AppendGroupKey(kv.back(), &k);
    }
    auto [gi, added] = index.Insert(k);
    // A new group takes the next number, so keys and states grow together with the index.
    if (added) {
      keys.push_back(std::move(kv));
      states.emplace_back(aggs.size());
    }
    for (size_t a = 0; a < aggs.size(); ++a) Accumulate(aggs[a], states[gi][a], ctx);
  }
  from->Close(ctx);
  // Without GROUP BY, no input rows still make one group, so COUNT gives 0; with GROUP BY they
  // make none.
  if (keys.empty() && group_keys.empty()) {
    keys.emplace_back();
    states.emplace_back(aggs.size());
  }
  for (size_t g = 0; g < keys.size(); ++g) {
    // A finished group is its key values followed by its aggregate results, the layout
    // NextQualified unpacks.
    std::vector<Value> slots = std::move(keys[g]);
    for (size_t a = 0; a < aggs.size(); ++a)
      slots.push_back(FinishAggregate(aggs[a], states[g][a]));
    groups_.push_back(std::move(slots));
  }
}

namespace {

// Empties `frame` to `slots` NULLs and makes it the frame of `level`.
void FreshFrame(Context& ctx, int level, int slots, std::vector<Value>* frame) {
  if (ctx.frames.size() <= static_cast<size_t>(level))
    ctx.frames.resize(static_cast<size_t>(level) + 1);
  // Refilling may move the vector's storage, so its address is stored in ctx.frames again
  // afterwards.
  frame->assign(static_cast<size_t>(slots), Value());
  ctx.frames[static_cast<size_t>(level)] = frame->data();
}

}  // namespace

SpecSource::SpecSource() = default;
SpecSource::~SpecSource() = default;

// Builds the row of a group without input: NULL keys, aggregates finished from untouched states,
// then the visible outputs evaluated over them. HAVING is not tested. The frame is overwritten, so
// this must not be called in the middle of a read.
std::vector<Value> SpecSource::EmptyGroupRow(Context& ctx) {
  FreshFrame(ctx, level, num_slots, &frame_);
  for (size_t i = 0; i < group_slots.size(); ++i) {
    frame_[static_cast<size_t>(group_slots[i])] = Value::Null(group_keys[i]->type);
  }
  for (const auto& a : aggs) {
    AggState none;
    frame_[static_cast<size_t>(a.slot)] = FinishAggregate(a, none);
  }
  std::vector<Value> row;
  for (size_t i = 0; i < columns.size(); ++i) row.push_back(outputs[i]->Eval(ctx));
  return row;
}

bool SpecSource::NextQualified(Context& ctx) {
  // The groups were all computed at Open, so this branch only loads the next one into the frame
  // and tests HAVING; the other branch reads and filters the plan's rows.
  if (aggregate) {
    Value* f = frame_.data();
    while (group_pos_ < groups_.size()) {
      std::vector<Value>& g = groups_[group_pos_++];
      for (size_t i = 0; i < group_slots.size(); ++i) f[group_slots[i]] = g[i];
      // Aggregate results follow the keys: with 2 group keys, the first aggregate is g[2].
      for (size_t a = 0; a < aggs.size(); ++a) f[aggs[a].slot] = g[group_slots.size() + a];
      if (having) {
        std::optional<bool> t = having->Test(ctx);
        if (!t || !*t) continue;
      }
      return true;
    }
    return false;
  }
  while (from->Next(ctx)) {
    if (where) {
      std::optional<bool> t = where->Test(ctx);
      if (!t || !*t) continue;
    }
    if (late_scan) late_scan->Complete(ctx);
    return true;
  }
  return false;
}

bool SpecSource::NextFrame(Context& ctx) {
  if (windows.empty()) return NextQualified(ctx);
  if (window_pos_ >= window_rows_.size()) return false;
  std::vector<Value>& kept = window_rows_[window_pos_++];
  // Values are moved into the existing frame rather than swapping vectors, so the address held in
  // ctx.frames stays valid.
  std::move(kept.begin(), kept.end(), frame_.begin());
  // Gives back each kept row's memory as soon as it has been used.
  kept.clear();
  kept.shrink_to_fit();
  return true;
}

bool SpecSource::Produce(Context& ctx, std::vector<Value>* row) {
  if (!NextFrame(ctx)) return false;
  if (outputs_after_sort) {
    // Sort keys now, the visible columns later from the frame kept after them.
    const size_t visible = columns.size();
    // The row holds the visible outputs, the hidden sort keys, then the frame. With 2 visible
    // outputs, 1 sort key and 5 slots it has 8 values: 0 and 1 stay NULL, 2 is the key, 3 to 7 are
    // the frame.
    row->assign(outputs.size() + frame_.size(), Value());
    for (size_t i = visible; i < outputs.size(); ++i) (*row)[i] = outputs[i]->Eval(ctx);
    std::copy(frame_.begin(), frame_.end(), row->begin() + static_cast<ptrdiff_t>(outputs.size()));
    return true;
  }
  row->resize(outputs.size());
  // Only a visible output can be marked as not computed, so columns[i] exists whenever a NULL
  // stands in for one.
  for (size_t i = 0; i < outputs.size(); ++i)
    (*row)[i] = computed_[i] ? outputs[i]->Eval(ctx) : Value::Null(columns[i].type);
  return true;
}

void SpecSource::Open(Context& ctx) {
  FreshFrame(ctx, level, num_slots, &frame_);
  limit_ = -1;
  produced_ = 0;
  pos_ = 0;
  rows_.clear();
  computed_.assign(outputs.size(), true);
  // DISTINCT compares all visible columns, so none may be left out there; columns that are sorted
  // on are computed even if nobody reads them.
  if (columns_read_ && !distinct) {
    for (size_t i = 0; i < columns.size() && i < columns_read_->size(); ++i)
      computed_[i] = (*columns_read_)[i];
    for (const SortKey& k : order) computed_[static_cast<size_t>(k.column)] = true;
  }
  // Done at the first Open only and before the plan is opened, as a TableScanNode takes its column
  // mask just once, when it makes its reader.
  if (!masks_set_) {
    masks_set_ = true;
    for (ItemColumns& c : item_columns) {
      std::vector<bool> mask = c.base;
      for (const auto& [output, positions] : c.items) {
        if (!computed_[output]) continue;
        for (size_t p : positions) mask[p] = true;
      }
      *c.mask = std::move(mask);
    }
  }
  materialized_ = false;
  if (top) {
    Value t = top->Eval(ctx);
    // A NULL count leaves limit_ at -1, no limit. A percentage is marked -2 because it needs the
    // total number of rows first.
    if (!t.is_null()) {
      if (top_percent) {
        limit_ = -2;  // resolved after materialising
      } else {
        limit_ = ConvertValue(t, SqlType::BigInt()).int_value();
        if (limit_ < 0) limit_ = 0;
      }
    }
  }
  if (aggregate) {
    // Reads the plan to its end and closes it, which is why Close leaves it alone for aggregates.
    Aggregate(ctx);
  } else {
    from->Open(ctx);
  }
  window_rows_.clear();
  window_pos_ = 0;
  // Window functions need all qualifying rows, so copies of the frame are collected first and
  // NextFrame hands them out afterwards.
  if (!windows.empty()) {
    while (NextQualified(ctx)) window_rows_.push_back(frame_);
    ComputeWindows(ctx, level, &window_rows_, windows);
    // Points the level back at this source's own frame, whatever ComputeWindows left there.
    ctx.frames[static_cast<size_t>(level)] = frame_.data();
  }
  seen_.Clear();
  if (!order.empty() || limit_ == -2) Materialize(ctx);
}

void SpecSource::Materialize(Context& ctx) {
  std::vector<Value> row;
  KeyIndex seen;
  size_t visible = columns.size();
  // DISTINCT is excluded because duplicates would take up places among the n rows kept.
  if (limit_ >= 0 && !order.empty() && !distinct) {
    // TOP n ... ORDER BY: only the n first rows are kept while reading.
    TopSorter top_rows(order, static_cast<size_t>(limit_));
    while (Produce(ctx, &row)) top_rows.Add(row);
    rows_ = top_rows.Take();
    materialized_ = true;
    return;
  }
  while (Produce(ctx, &row)) {
    if (distinct && !seen.Insert(RowKey(row, visible)).second) continue;
    rows_.push_back(row);
  }
  if (!order.empty()) SortRows(&rows_, order);
  if (limit_ == -2) {
    double pct = ConvertValue(top->Eval(ctx), SqlType::Float()).float_value();
    // Rounds up: 10 percent of 25 rows is 2.5, giving 3.
    limit_ = static_cast<int64_t>(std::ceil(static_cast<double>(rows_.size()) * pct / 100.0));
  }
  materialized_ = true;
}

bool SpecSource::Next(Context& ctx, std::vector<Value>* row) {
  if (limit_ >= 0 && produced_ >= limit_) return false;
  // Set at each call, since another source of the same level may have put its own frame there in
  // between.
  ctx.frames[static_cast<size_t>(level)] = frame_.data();
  if (materialized_ && outputs_after_sort) {
    if (pos_ >= rows_.size()) return false;
    const std::vector<Value>& kept = rows_[pos_++];
    // Restores the frame saved with the sorted row, so visible outputs are evaluated only for rows
    // actually returned; a TOP 10 evaluates them ten times at most.
    std::copy(kept.begin() + static_cast<ptrdiff_t>(outputs.size()), kept.end(), frame_.begin());
    row->resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) (*row)[i] = outputs[i]->Eval(ctx);
  } else if (materialized_) {
    if (pos_ >= rows_.size()) return false;
    *row = rows_[pos_++];
  } else {
    do {
      // Streaming DISTINCT: rows are drawn until one with an unseen key appears, with the keys
      // kept in seen_ between calls.
      if (!Produce(ctx, row)) return false;
    } while (distinct && !seen_.Insert(RowKey(*row, columns.size())).second);
  }
  // Drops the hidden sort keys, which callers must not see.
  row->resize(columns.size());
  ++produced_;
  return true;
}

void SpecSource::Close(Context& ctx) {
  if (!aggregate && from) from->Close(ctx);
  rows_.clear();
  groups_.clear();
  window_rows_.clear();
  seen_.Clear();
}

// ---- SetOpSource ------------------------------------------------------------------------------

void SetOpSource::Convert(std::vector<Value>& row) const {
  // Each input's values are brought to the common result types, so equal rows from different
  // inputs also make equal row keys.
  for (size_t i = 0; i < types.size(); ++i) row[i] = ConvertValue(row[i], types[i]);
}

void SetOpSource::SetColumnsRead(std::shared_ptr<const std::vector<bool>> read) {
  // Only an unsorted UNION ALL can leave columns unread: the other operations compare whole rows,
  // and a sort may need a column the caller ignores.
  if (op != Op::kUnionAll || !order.empty()) return;
  for (size_t i = 0; i < InputCount(); ++i) Input(i).SetColumnsRead(read);
}

void SetOpSource::Open(Context& ctx) {
  rows_.clear();
  pos_ = 0;
  stream_ = Stream::kNone;
  // An unsorted UNION ALL is streamed with one input open at a time; everything else is read in
  // full here.
  if (op == Op::kUnionAll && order.empty()) {
    input_ = 0;
    left->Open(ctx);
    stream_ = Stream::kInputs;
    return;
  }
  std::vector<Value> row;
  auto read = [&](RowSource& src, std::vector<std::vector<Value>>* out) {
    src.Open(ctx);
    while (src.Next(ctx, &row)) {
      Convert(row);
      out->push_back(row);
    }
    src.Close(ctx);
  };
  std::vector<std::vector<Value>> left_rows, right_rows;
  read(*left, &left_rows);
  read(*right, &right_rows);
  size_t n = types.size();
  switch (op) {
    case Op::kUnionAll:
      rows_ = std::move(left_rows);
      for (auto& r : right_rows) rows_.push_back(std::move(r));
      // The first two inputs were read above, so further ones start at 2 and are appended in
      // order.
      for (size_t i = 2; i < InputCount(); ++i) read(Input(i), &rows_);
      break;
    case Op::kUnion: {
      KeyIndex seen;
      for (auto* src : {&left_rows, &right_rows}) {
        for (auto& r : *src) {
          if (seen.Insert(RowKey(r, n)).second) rows_.push_back(std::move(r));
        }
      }
      break;
    }
    case Op::kExcept:
    case Op::kIntersect: {
      KeyIndex right_keys, seen;
      for (auto& r : right_rows) right_keys.Insert(RowKey(r, n));
      for (auto& r : left_rows) {
        std::string k = RowKey(r, n);
        bool in_right = right_keys.Find(k) != KeyIndex::kNone;
        // EXCEPT skips left rows found on the right, INTERSECT those not found. With left 1, 1, 2
        // and right 2, EXCEPT gives 1 and INTERSECT gives 2; seen removes the second 1.
        if ((op == Op::kExcept) == in_right) continue;
        if (seen.Insert(k).second) rows_.push_back(std::move(r));
      }
      break;
    }
  }
  if (!order.empty()) SortRows(&rows_, order);
}

bool SetOpSource::Next(Context& ctx, std::vector<Value>* row) {
  switch (stream_) {
    case Stream::kNone:
      if (pos_ >= rows_.size()) return false;
      *row = rows_[pos_++];
      return true;
    case Stream::kInputs:
      while (true) {
        if (Input(input_).Next(ctx, row)) {
          Convert(*row);
          return true;
        }
        Input(input_).Close(ctx);
        // Leaves the loop once the last input is closed; the kDone state then stops later calls,
        // and Close, from touching an input again.
        if (++input_ == InputCount()) break;
        Input(input_).Open(ctx);
      }
      stream_ = Stream::kDone;
      return false;
    case Stream::kDone:
      return false;
  }
  return false;
}

void SetOpSource::Close(Context& ctx) {
  // While streaming, exactly the current input is open; in the other states the inputs have been
  // closed already.
  if (stream_ == Stream::kInputs) Input(input_).Close(ctx);
  stream_ = Stream::kNone;
  rows_.clear();
}

}  // namespace engine
