#include "engine/execution/operators/hashed_reread.h"

#include <algorithm>
#include <limits>

#include "engine/common/scope_guard.h"
#include "engine/types/value_pack.h"

namespace engine {

// ---- RereadHash -------------------------------------------------------------------------------

RereadHash::RereadHash(const TableDef* table, std::vector<int> positions)
    : table_(table), positions_(std::move(positions)) {}

void RereadHash::AddReader(std::shared_ptr<std::vector<bool>> used) {
  if (!used) {
    all_columns_ = true;
    return;
  }
  readers_.push_back(std::move(used));
}

void RereadHash::SetFilter(BoundExprPtr filter, int level, int first_slot,
                           std::vector<bool> columns) {
  filter_ = std::move(filter);
  filter_columns_ = std::move(columns);
  filter_level_ = level;
  filter_first_slot_ = first_slot;
}

int RereadHash::CountOpen(uint64_t epoch) {
  if (epoch_ != epoch) {
    epoch_ = epoch;
    opens_in_epoch_ = 0;
    rows_.reset();
  }
  return ++opens_in_epoch_;
}

bool RereadHash::Passes(Context& ctx, const std::vector<bool>& used, int64_t rowid,
                        std::vector<Value>* row) {
  // The filter reads the row from a frame of the hash's own, in the place of its block's: the
  // hash may be built from another block reading it, while that block is not being read.
  const size_t ncols = used.size();
  const size_t slots = static_cast<size_t>(filter_first_slot_) + ncols + 1;
  if (filter_frame_.size() < slots) filter_frame_.resize(slots);
  if (ctx.frames.size() <= static_cast<size_t>(filter_level_)) {
    ctx.frames.resize(static_cast<size_t>(filter_level_) + 1);
  }
  ScopedValue<Value*> own_frame(ctx.frames[static_cast<size_t>(filter_level_)],
                                filter_frame_.data());
  Value* f = filter_frame_.data() + filter_first_slot_;
  for (size_t i = 0; i < ncols; ++i) {
    if (used[i]) f[i] = std::move((*row)[i]);
  }
  f[ncols] = Value::BigInt(rowid);
  const std::optional<bool> pass = filter_->Test(ctx);
  for (size_t i = 0; i < ncols; ++i) {
    if (used[i]) (*row)[i] = std::move(f[i]);
  }
  return pass.value_or(false);
}

std::shared_ptr<const RereadHash::Rows> RereadHash::Build(Context& ctx) {
  if (rows_) return rows_;
  auto rows = std::make_shared<Rows>();
  const size_t ncols = table_->columns.size();
  std::vector<bool> used(ncols, all_columns_);
  for (const auto& r : readers_) {
    for (size_t i = 0; i < ncols && i < r->size(); ++i) used[i] = used[i] || (*r)[i];
  }
  for (int pos : positions_) used[static_cast<size_t>(pos)] = true;
  for (size_t i = 0; i < ncols; ++i) {
    if (!used[i]) continue;
    rows->columns.push_back(static_cast<int>(i));
    rows->types.push_back(table_->columns[i].type);
  }
  // With a filter, the key's and the filter's columns are read first, and the others by row id
  // for the rows kept, until whole rows cost less (WholeRowsCostLess).
  std::vector<bool> first = used, rest(ncols, false);
  bool filtering = false;
  if (filter_) {
    for (size_t i = 0; i < ncols; ++i) {
      const bool key =
          std::find(positions_.begin(), positions_.end(), static_cast<int>(i)) != positions_.end();
      first[i] = used[i] && (key || (i < filter_columns_.size() && filter_columns_[i]));
      rest[i] = used[i] && !first[i];
    }
    filtering = std::find(rest.begin(), rest.end(), true) != rest.end();
  }
  RowReader whole(ctx.file(), *table_), firsts(ctx.file(), *table_), rests(ctx.file(), *table_);
  whole.SetColumns(used);
  RowReader* reader = &whole;
  if (filtering) {
    firsts.SetColumns(first);
    rests.SetColumns(rest);
    reader = &firsts;
  }
  reader->OpenScan();
  int64_t rowid, tested = 0, kept = 0;
  std::vector<Value> row, rest_row;
  std::string key, packed;
  while (reader->Next(&rowid, &row)) {
    key.clear();
    bool null_key = false;
    for (int pos : positions_) {
      const Value& v = row[static_cast<size_t>(pos)];
      null_key |= v.is_null();
      AppendGroupKey(v, &key);
    }
    if (null_key) continue;  // equals no key
    if (filter_) {
      ++tested;
      if (!Passes(ctx, filtering ? first : used, rowid, &row)) continue;
      ++kept;
    }
    if (filtering) {
      if (rests.ReadRow(rowid, &rest_row)) {
        for (int pos : rests.columns()) {
          row[static_cast<size_t>(pos)] = std::move(rest_row[static_cast<size_t>(pos)]);
        }
      }
      if (WholeRowsCostLess(tested, kept)) {
        filtering = false;
        firsts.Close();
        whole.OpenScanAfter(rowid, std::numeric_limits<int64_t>::max());
        reader = &whole;
      }
    }
    const size_t n = rows->ids.size();
    auto [k, added] = rows->keys.Insert(key);
    if (added) {
      rows->chains.push_back(Rows::Chain{n, n});
    } else {
      rows->same_key[rows->chains[k].last] = n;
      rows->chains[k].last = n;
    }
    rows->ids.push_back(rowid);
    rows->same_key.push_back(kNone);
    packed.clear();
    for (size_t i = 0; i < rows->columns.size(); ++i) {
      PackValue(row[static_cast<size_t>(rows->columns[i])], rows->types[i], &packed);
    }
    if (rows->chunks.empty() ||
        rows->chunks.back().size() + packed.size() > rows->chunks.back().capacity()) {
      rows->chunks.emplace_back().reserve(std::max(kChunkBytes, packed.size()));
    }
    std::string& chunk = rows->chunks.back();
    rows->where.push_back((uint64_t{rows->chunks.size() - 1} << 32) | chunk.size());
    chunk.append(packed);
  }
  reader->Close();
  rows_ = std::move(rows);
  return rows_;
}

size_t RereadHash::Rows::Find(const std::string& key) const {
  const size_t k = keys.Find(key);
  return k == KeyIndex::kNone ? kNone : chains[k].first;
}

// ---- HashedRereadNode -------------------------------------------------------------------------

HashedRereadNode::HashedRereadNode(std::shared_ptr<RereadHash> hash, int level, int first_slot,
                                   std::shared_ptr<std::vector<bool>> used,
                                   std::vector<BoundExprPtr> keys)
    : scan_(hash->table(), level, first_slot), hash_(std::move(hash)), keys_(std::move(keys)) {
  hash_->AddReader(used);
  scan_.used = std::move(used);
}

void HashedRereadNode::Open(Context& ctx) {
  hashed_ = hash_->CountOpen(ctx.epoch) >= 2 || hash_first_open;
  if (!hashed_) {
    scan_.Open(ctx);
    return;
  }
  rows_ = hash_->Build(ctx);
  Lookup(ctx);
}

void HashedRereadNode::Lookup(Context& ctx) {
  next_hit_ = RereadHash::kNone;
  std::string key;
  const std::vector<int>& positions = hash_->positions();
  for (size_t i = 0; i < keys_.size(); ++i) {
    const SqlType& ct = scan_.table->columns[static_cast<size_t>(positions[i])].type;
    std::optional<Value> k = KeyForColumn(keys_[i]->Eval(ctx), ct);
    if (!k) return;  // matches no row
    AppendGroupKey(*k, &key);
  }
  next_hit_ = rows_->Find(key);
}

bool HashedRereadNode::Next(Context& ctx) {
  if (!hashed_) return scan_.Next(ctx);
  if (next_hit_ == RereadHash::kNone) return false;
  const size_t r = next_hit_;
  next_hit_ = rows_->same_key[r];
  const std::vector<int>& columns = rows_->columns;
  std::string_view cells = rows_->Cells(r);
  Value* f = Frame(ctx, scan_.level);
  for (size_t i = 0; i < columns.size(); ++i) {
    f[scan_.first_slot + columns[i]] = UnpackValue(&cells, rows_->types[i]);
  }
  f[scan_.first_slot + static_cast<int>(scan_.table->columns.size())] =
      Value::BigInt(rows_->ids[r]);
  return true;
}

void HashedRereadNode::Close(Context& ctx) {
  if (!hashed_) scan_.Close(ctx);
}

}  // namespace engine
