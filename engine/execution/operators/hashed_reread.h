// HashedRereadNode: the rows of a user table that no index serves, for equality conditions on
// some of its columns whose other sides are known before the table is read (the inner side of a
// join, a table of a correlated subquery). Such a table is read again for every outer row.
//
// The first open in a statement run scans the table (unless hash_first_open). An open after that
// reads the table once into a hash of the equality columns' values, and from then on every open
// visits only the rows whose values equal the keys (evaluated at Open, made of the column's type:
// case and trailing blanks compare as the collation says; NULL equals nothing). The conditions
// themselves still filter every row the node yields. The rows are those the table held when the
// hash was built: one statement run reads one state of the table.
//
// Writes the same slots as a TableScanNode of the table.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/execution/operators/plan.h"

namespace engine {

class HashedRereadNode : public PlanNode {
 public:
  // `positions`: the equality columns (positions in table->columns); `keys`: one key expression
  // per position. `used`: the columns any expression reads (null: all of them).
  HashedRereadNode(const TableDef* table, int level, int first_slot,
                   std::shared_ptr<std::vector<bool>> used, std::vector<int> positions,
                   std::vector<BoundExprPtr> keys);
  void Open(Context& ctx) override;
  bool Next(Context& ctx) override;
  void Close(Context& ctx) override;
  void SetNull(Context& ctx) override { scan_.SetNull(ctx); }
  // Alone: a scan of the table. Under a join, the join shows it as the build side of a hash join
  // (NestedLoopNode::Explain) through the accessors below.
  void Explain(PlanText& out, int depth) const override { scan_.Explain(out, depth); }
  // "HASH:([t].[a], [t].[b])=(x, y)".
  std::string HashText() const;
  std::vector<std::string> key_texts;  // the keys as written (shown in plans)
  // Hash from the first open on (a join's inner side, opened once per outer row): the table is
  // then read once, not scanned for the first outer row and read again for the hash.
  bool hash_first_open = false;

 private:
  void BuildHash();
  // Points next_hit_ at the first row whose equality columns equal the keys (kNone when no row
  // can).
  void Lookup(Context& ctx);

  TableScanNode scan_;  // the first open of a statement run
  std::vector<int> positions_;
  std::vector<BoundExprPtr> keys_;
  std::unique_ptr<RowReader> reader_;  // reads the table into the hash
  uint64_t epoch_ = 0;                 // the statement run the hash belongs to
  int opens_in_epoch_ = 0;
  bool built_ = false, hashed_ = false;
  std::vector<int> columns_;  // the columns kept in the hash: those any expression reads
  // The rows kept, in the order read: row ids, and their kept columns one row after another
  // (columns_.size() values a row); rows of equal keys chained by same_key_ in that order.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<int64_t> ids_;
  std::vector<Value> cells_;
  std::vector<size_t> same_key_;  // per row: the next row with its key, or kNone
  struct Chain {
    size_t first, last;
  };
  std::unordered_map<std::string, Chain> hash_;  // key -> its first and last row
  size_t next_hit_ = kNone;
};

}  // namespace engine
