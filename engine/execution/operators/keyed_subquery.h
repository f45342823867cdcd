// KeyedSubquery: a correlated subquery whose only link to the rows around it is equalities
// between an expression of its own rows (the inner key) and one of the outer row (the outer key),
// answered by key from one read of the subquery for all keys, as a hash join of the outer rows
// with the subquery grouped on its inner keys (planning/decorrelate.h decides which subqueries
// qualify and binds the read).
//
// KeyedTable holds that read: the subquery bound once more without the linking equalities, its
// inner keys added after its select list (an aggregate subquery grouped on them), read into a
// hash of the inner keys when first needed in a statement run. Per key it keeps what each kind
// of subquery needs: a scalar subquery its value and how many rows gave one (more than one is
// error 512 when an outer row asks for it), EXISTS only the key, IN the values. Identical
// subqueries of one statement share one table; rows whose inner key is NULL equal no key.
//
// KeyedSubquery is one place's use of a table: its outer keys (bound in the enclosing block),
// made of the inner keys' types the way the equality compares them. A subquery whose tables are
// all reached by index seeks answers its first outer rows of a statement run as written (a
// statement that reads a few rows reads no whole table), then by key; any other answers its first
// two as written (each may read a whole table, but only the rows of its key further on, where the
// read for all keys groups and joins every row), then by key.
//
// Thread safety: as any bound expression, used by one statement run at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/key_index.h"
#include "engine/execution/binding/bound_expr.h"
#include "engine/execution/operators/plan.h"

namespace engine {

// The value as a key of an equality with values of `key_type` (the inner key's type, in which the
// equality compares): unchanged where its family already groups with the key type's (exact
// numbers among themselves, text among itself), else converted to the key type; nullopt when it
// equals no value of that type (NULL, too large). A value that does not convert throws the
// conversion's error.
std::optional<Value> EqualityKey(Value v, const SqlType& key_type);

// Whether an equality of a value of type `inner` with one of `outer` compares in the inner type
// (or in a family whose keys agree), so that EqualityKey can key both sides.
bool KeyableEquality(const SqlType& inner, const SqlType& outer);

class KeyedTable {
 public:
  enum class Kind { kScalar, kExists, kIn };
  // `read`: the subquery's rows for all keys, its inner keys in its last `key_types.size()`
  // columns (after the value). `aggregate`: grouped on the inner keys, one row per key.
  KeyedTable(Kind kind, bool aggregate, std::unique_ptr<SpecSource> read,
             std::vector<SqlType> key_types, std::vector<std::string> key_texts);
  ~KeyedTable();

  // What the table holds for one key: the rows found (0 when none) and their values.
  struct Hit {
    size_t rows = 0;
    size_t first = 0;  // the first value (scalar, IN); the next by NextValue
  };
  // Reads the subquery into the hash unless done in this statement run.
  void Build(Context& ctx);
  // The entry of an outer row's key values (each made by EqualityKey); rows 0 when absent.
  Hit Find(const std::vector<Value>& keys) const;
  const Value& ValueAt(size_t i) const { return values_[i]; }
  // The value after `i` among those of its key; kNone after the last.
  size_t NextValue(size_t i) const { return next_[i]; }
  bool empty() const { return (index_.size() == 0); }

  Kind kind() const { return kind_; }
  bool aggregate() const { return aggregate_; }
  const std::vector<SqlType>& key_types() const { return key_types_; }
  const std::vector<std::string>& key_texts() const { return key_texts_; }
  const RowSource& read() const { return *read_; }

  // An aggregate subquery over no rows (COUNT 0, SUM NULL, ...): its value for every key the
  // table lacks. REQUIRES: aggregate, built.
  const Value& empty_result() const { return empty_result_; }

  static constexpr size_t kNone = static_cast<size_t>(-1);

 private:
  struct Entry {
    size_t first, last, rows;
  };
  Kind kind_;
  bool aggregate_;
  std::unique_ptr<SpecSource> read_;
  Value empty_result_;
  std::vector<SqlType> key_types_;
  std::vector<std::string> key_texts_;  // the inner keys as written (shown in plans)
  uint64_t epoch_ = 0;
  bool built_ = false;
  KeyIndex index_;              // the distinct keys, numbered
  std::vector<Entry> entries_;  // per key number
  std::vector<Value> values_;   // scalar: one per key; IN: every value, chained by next_
  std::vector<size_t> next_;
};

class KeyedSubquery {
 public:
  // `written_first`: the subquery as written reaches its tables by index seeks only.
  KeyedSubquery(std::shared_ptr<KeyedTable> table, std::vector<BoundExprPtr> outer_keys,
                std::vector<std::string> outer_texts, bool written_first);
  // Whether this evaluation is answered by key (else the caller runs the subquery as written),
  // building the table when needed.
  bool Ready(Context& ctx);
  // The table's entry for the current outer row.
  KeyedTable::Hit Find(Context& ctx) const;
  KeyedTable& table() const { return *table_; }
  // Adds the hash join this subquery stands for, with the rows it is evaluated over shown by
  // `probe` below it (operators/explain.cpp). `semi`: an EXISTS or IN that filters rows
  // (`anti`: NOT EXISTS, NOT IN); otherwise the subquery's value joins each row.
  void Explain(PlanText& out, int depth, bool semi, bool anti) const;

 private:
  std::shared_ptr<KeyedTable> table_;
  std::vector<BoundExprPtr> outer_keys_;
  std::vector<std::string> outer_texts_;  // as written (shown in plans)
  bool written_first_;
  uint64_t epoch_ = 0;
  int evaluations_ = 0;  // in this statement run, up to kWrittenEvaluations
  // Outer rows answered as written before the table is read: with written_first, and otherwise
  // (each such answer may read a whole table, as the read for all keys does once).
  static constexpr int kWrittenEvaluations = 64;
  static constexpr int kScanningEvaluations = 2;
};

}  // namespace engine
