/*
 * Answers a correlated subquery from a hash of its rows, built once per statement run, instead of
 * running it for each outer row. KeyableEquality tells whether an equality can be keyed;
 * EqualityKey then brings values of both sides into the inner key's type, so that
 * KeyedTable::Build and KeyedSubquery::Find make group keys that agree. Within a run Ready must
 * have returned true before Find is called, because Ready is what builds the table. Table and
 * subquery each notice a new run by comparing ctx.epoch with the epoch they stored.
 */
#include "engine/execution/operators/keyed_subquery.h"

namespace engine {

namespace {

// Whether values of the two types make equal group keys exactly when they compare equal, with no
// conversion: exact numbers among themselves (keys are their decimal digits), text among itself
// (keys are collation keys), and any type with itself.
bool SameKeyFamily(const SqlType& a, const SqlType& b) {
  // Tested first, because the id comparison below would accept two LOBs of the same type.
  if (a.IsLob() || b.IsLob()) return false;
  return (a.IsExactNumeric() && b.IsExactNumeric()) || (a.IsCharacter() && b.IsCharacter()) ||
         a.id == b.id;
}

}  // namespace

bool KeyableEquality(const SqlType& inner, const SqlType& outer) {
  if (inner.IsLob() || outer.IsLob()) return false;
  if (SameKeyFamily(inner, outer)) return true;
  if (outer.id == TypeId::kNull) return false;
  try {
    // Inner rows are keyed in their own type, so an equality that compares in the outer type
    // cannot be answered from the table.
    return ComparisonType(inner, outer).id == inner.id;
  } catch (const SqlError&) {
    return false;
  }
}

std::optional<Value> EqualityKey(Value v, const SqlType& key_type) {
  if (v.is_null()) return std::nullopt;
  if (SameKeyFamily(v.type(), key_type)) return v;
  SqlType target = key_type;
  // With the declared length lifted, a long value keeps its full text and cannot be shortened into
  // a false match: 12345 against a varchar(3) key stays '12345'.
  if (target.IsCharacter() || target.IsBinary()) target.length = SqlType::kMax;
  try {
    return ConvertValue(v, target);
  } catch (const SqlError& e) {
    if (e.number() == 8115 || e.number() == 220) return std::nullopt;  // out of the type's range
    throw;
  }
}

// ---- KeyedTable -------------------------------------------------------------------------------

KeyedTable::KeyedTable(Kind kind, bool aggregate, std::unique_ptr<SpecSource> read,
                       std::vector<SqlType> key_types, std::vector<std::string> key_texts)
    : kind_(kind),
      aggregate_(aggregate),
      read_(std::move(read)),
      key_types_(std::move(key_types)),
      key_texts_(std::move(key_texts)) {}

KeyedTable::~KeyedTable() = default;

void KeyedTable::Build(Context& ctx) {
  if (built_ && epoch_ == ctx.epoch) return;
  epoch_ = ctx.epoch;
  // Stays false until the read has finished, so a Build that threw is started over by the next
  // call even though epoch_ already matches.
  built_ = false;
  index_.Clear();
  entries_.clear();
  values_.clear();
  next_.clear();
  const size_t nkeys = key_types_.size();
  std::vector<Value> row;
  std::string key;
  read_->Open(ctx);
  while (read_->Next(ctx, &row)) {
    key.clear();
    bool null_key = false;
    for (size_t i = 0; i < nkeys && !null_key; ++i) {
      // The keys are the last columns: with 3 columns and 2 keys, they are columns 1 and 2.
      std::optional<Value> k = EqualityKey(std::move(row[row.size() - nkeys + i]), key_types_[i]);
      if (!k) {
        null_key = true;
      } else {
        AppendGroupKey(*k, &key);
      }
    }
    if (null_key) continue;  // equals no outer key
    auto [k, added] = index_.Insert(key);
    // Keys are numbered from 0 in order of arrival, which keeps entries_ parallel to the index.
    if (added) entries_.push_back(Entry{kNone, kNone, 0});
    Entry& e = entries_[k];
    ++e.rows;
    if (kind_ == Kind::kExists) continue;
    if (kind_ == Kind::kScalar && !added) continue;  // the first value is the one; rows count
    const size_t at = values_.size();
    values_.push_back(std::move(row[0]));
    next_.push_back(kNone);
    // Links the values of one key in reading order: values at 0 and 2 give first 0, next_[0] = 2
    // and last 2.
    if (e.first == kNone) {
      e.first = at;
    } else {
      next_[e.last] = at;
    }
    e.last = at;
  }
  read_->Close(ctx);
  // Taken after the read is over, since EmptyGroupRow overwrites the frame the read works in.
  if (aggregate_) empty_result_ = read_->EmptyGroupRow(ctx)[0];
  built_ = true;
}

KeyedTable::Hit KeyedTable::Find(const std::vector<Value>& keys) const {
  std::string key;
  for (const Value& k : keys) AppendGroupKey(k, &key);
  const size_t k = index_.Find(key);
  if (k == KeyIndex::kNone) return {};
  return {entries_[k].rows, entries_[k].first};
}

// ---- KeyedSubquery ----------------------------------------------------------------------------

KeyedSubquery::KeyedSubquery(std::shared_ptr<KeyedTable> table,
                             std::vector<BoundExprPtr> outer_keys,
                             std::vector<std::string> outer_texts, bool written_first)
    : table_(std::move(table)),
      outer_keys_(std::move(outer_keys)),
      outer_texts_(std::move(outer_texts)),
      written_first_(written_first) {}

bool KeyedSubquery::Ready(Context& ctx) {
  if (epoch_ != ctx.epoch) {
    epoch_ = ctx.epoch;
    evaluations_ = 0;
  }
  // With a limit of 2, the first two calls return false and the third builds the table; the
  // counter then stays at the limit.
  if (evaluations_ < (written_first_ ? kWrittenEvaluations : kScanningEvaluations)) {
    ++evaluations_;
    return false;
  }
  table_->Build(ctx);
  return true;
}

KeyedTable::Hit KeyedSubquery::Find(Context& ctx) const {
  std::vector<Value> keys;
  keys.reserve(outer_keys_.size());
  for (size_t i = 0; i < outer_keys_.size(); ++i) {
    // Evaluated before the test for an empty table, so an error in the first outer key still
    // surfaces when there are no inner rows.
    Value v = outer_keys_[i]->Eval(ctx);
    if (table_->empty()) return {};  // nothing to equal (and nothing to convert against)
    std::optional<Value> k = EqualityKey(std::move(v), table_->key_types()[i]);
    if (!k) return {};
    keys.push_back(std::move(*k));
  }
  return table_->Find(keys);
}

}  // namespace engine
