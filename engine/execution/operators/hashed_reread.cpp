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
    rows_.clear();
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
    hash_[key].push_back(rows_.size());
    std::vector<Value> kept;
    kept.reserve(columns_.size());
    for (int c : columns_) kept.push_back(std::move(row[static_cast<size_t>(c)]));
    rows_.emplace_back(rowid, std::move(kept));
  }
  reader_->Close();
}

void HashedRereadNode::Lookup(Context& ctx) {
  hits_ = nullptr;
  pos_ = 0;
  std::string key;
  for (size_t i = 0; i < keys_.size(); ++i) {
    const SqlType& ct = scan_.table->columns[static_cast<size_t>(positions_[i])].type;
    std::optional<Value> k = KeyForColumn(keys_[i]->Eval(ctx), ct);
    if (!k) return;  // matches no row
    AppendGroupKey(*k, &key);
  }
  auto it = hash_.find(key);
  if (it != hash_.end()) hits_ = &it->second;
}

bool HashedRereadNode::Next(Context& ctx) {
  if (!hashed_) return scan_.Next(ctx);
  if (!hits_ || pos_ >= hits_->size()) return false;
  const auto& [id, values] = rows_[(*hits_)[pos_++]];
  Value* f = Frame(ctx, scan_.level);
  for (size_t i = 0; i < values.size(); ++i) f[scan_.first_slot + columns_[i]] = values[i];
  f[scan_.first_slot + static_cast<int>(scan_.table->columns.size())] = Value::BigInt(id);
  return true;
}

void HashedRereadNode::Close(Context& ctx) {
  if (!hashed_) scan_.Close(ctx);
}

}  // namespace engine
