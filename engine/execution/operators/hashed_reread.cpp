#include "engine/execution/operators/hashed_reread.h"

namespace engine {

HashedRereadNode::HashedRereadNode(const TableDef* table, int level, int first_slot,
                                   std::shared_ptr<std::vector<bool>> used,
                                   std::vector<int> positions, std::vector<BoundExprPtr> keys)
    : scan_(table, level, first_slot), positions_(std::move(positions)), keys_(std::move(keys)) {
  scan_.used = std::move(used);
}

void HashedRereadNode::Open(Context& ctx) {
  if (epoch_ != ctx.epoch) {
    epoch_ = ctx.epoch;
    opens_in_epoch_ = 0;
    built_ = false;
    hash_.clear();
    ids_.clear();
    cells_.clear();
    same_key_.clear();
  }
  hashed_ = ++opens_in_epoch_ >= 2 || hash_first_open;
  if (!hashed_) {
    scan_.Open(ctx);
    return;
  }
  if (!built_) {
    if (!reader_) {
      reader_ = std::make_unique<RowReader>(ctx.file(), *scan_.table);
      if (scan_.used) reader_->SetColumns(*scan_.used);
    }
    BuildHash();
    built_ = true;
  }
  Lookup(ctx);
}

void HashedRereadNode::BuildHash() {
  const std::vector<bool>* used = scan_.used.get();
  columns_.clear();
  for (size_t i = 0; i < scan_.table->columns.size(); ++i) {
    if (!used || (*used)[i]) columns_.push_back(static_cast<int>(i));
  }
  reader_->OpenScan();
  int64_t rowid;
  std::vector<Value> row;
  std::string key;
  while (reader_->Next(&rowid, &row)) {
    key.clear();
    bool null_key = false;
    for (int pos : positions_) {
      const Value& v = row[static_cast<size_t>(pos)];
      null_key |= v.is_null();
      AppendGroupKey(v, &key);
    }
    if (null_key) continue;  // equals no key
    const size_t n = ids_.size();
    auto [it, added] = hash_.try_emplace(key, Chain{n, n});
    if (!added) {
      same_key_[it->second.last] = n;
      it->second.last = n;
    }
    ids_.push_back(rowid);
    same_key_.push_back(kNone);
    for (int c : columns_) cells_.push_back(std::move(row[static_cast<size_t>(c)]));
  }
  reader_->Close();
}

void HashedRereadNode::Lookup(Context& ctx) {
  next_hit_ = kNone;
  std::string key;
  for (size_t i = 0; i < keys_.size(); ++i) {
    const SqlType& ct = scan_.table->columns[static_cast<size_t>(positions_[i])].type;
    std::optional<Value> k = KeyForColumn(keys_[i]->Eval(ctx), ct);
    if (!k) return;  // matches no row
    AppendGroupKey(*k, &key);
  }
  auto it = hash_.find(key);
  if (it != hash_.end()) next_hit_ = it->second.first;
}

bool HashedRereadNode::Next(Context& ctx) {
  if (!hashed_) return scan_.Next(ctx);
  if (next_hit_ == kNone) return false;
  const size_t r = next_hit_;
  next_hit_ = same_key_[r];
  const size_t width = columns_.size();
  const Value* values = cells_.data() + r * width;
  Value* f = Frame(ctx, scan_.level);
  for (size_t i = 0; i < width; ++i) f[scan_.first_slot + columns_[i]] = values[i];
  f[scan_.first_slot + static_cast<int>(scan_.table->columns.size())] = Value::BigInt(ids_[r]);
  return true;
}

void HashedRereadNode::Close(Context& ctx) {
  if (!hashed_) scan_.Close(ctx);
}

}  // namespace engine
