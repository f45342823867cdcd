// HashedRereadNode: the rows of a user table that no index serves, for equality conditions on
// some of its columns whose other sides are known before the table is read (the inner side of a
// join, a table of a correlated subquery). Such a table is read again for every outer row.
//
// The nodes of one bound statement that hash the same table on the same columns share one
// RereadHash (the binder hands it out): the table is read into it once per statement run, with
// every column any of them reads, however many subqueries and joins read the table by those
// columns. (A join's inner side whose conditions on its own columns can be tested on every row
// has a hash of its own instead, holding only the rows that pass them.) The first open of the group
// in a statement run scans the table (unless that node is hash_first_open); an open after that, by
// any node of the group, reads the table once into the hash of the equality columns' values, and
// from then on every open visits only the rows whose values equal its keys (evaluated at Open, made
// of the column's type: case and trailing blanks compare as the collation says; NULL equals
// nothing). The conditions themselves still filter every row the node yields. The rows are those
// the table held when the hash was built: one statement run reads one state of the table.
//
// Writes the same slots as a TableScanNode of the table (and the group's other columns too).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/key_index.h"
#include "engine/execution/operators/plan.h"

namespace engine {

// One table's rows hashed on some of its columns, shared by the HashedRereadNodes of a statement
// that hash it on those columns.
class RereadHash {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // The rows read in one statement run, in the order read: row ids, and their kept columns
  // packed (value_pack.h) one row after another in chunks of about kChunkBytes, which never move
  // once filled; rows of equal keys chained by same_key in that order. A node keeps the rows it
  // reads alive, so another statement run starting over frees nothing under it.
  static constexpr size_t kChunkBytes = size_t{1} << 20;
  struct Rows {
    std::vector<int> columns;    // the columns kept: those any reader reads
    std::vector<SqlType> types;  // per kept column: its type
    std::vector<int64_t> ids;
    std::vector<std::string> chunks;
    std::vector<uint64_t> where;   // per row: its chunk (high 32 bits) and offset in it
    std::vector<size_t> same_key;  // per row: the next row with its key, or kNone
    struct Chain {
      size_t first, last;
    };
    KeyIndex keys;              // the distinct keys, numbered
    std::vector<Chain> chains;  // per key number: its first and last row
    // The first row whose equality columns make `key` (AppendGroupKey of a value of each
    // position's column type, in the order of the positions); kNone when none.
    size_t Find(const std::string& key) const;
    // The packed cells of `row`, from its first kept column on.
    std::string_view Cells(size_t row) const {
      const std::string& chunk = chunks[where[row] >> 32];
      return std::string_view(chunk).substr(where[row] & 0xffffffffu);
    }
  };

  RereadHash(const TableDef* table, std::vector<int> positions);
  // A node's columns read (null: all of them); taken when the hash is built, by which time every
  // expression of the statement is bound.
  void AddReader(std::shared_ptr<std::vector<bool>> used);
  // Makes this a hash of one node alone whose rows must also pass `filter`: conditions on the
  // table's own columns and constants only, which raise no error a row could cause (so reading
  // them for every row, matched or not, changes no result). Each row read is placed in the slots
  // from `first_slot` of a frame of the hash's own, standing for the frame at `level`, to be
  // tested; so the hash can serve every block that reads the table with the same conditions.
  // `columns`: those the filter reads, read first (the others only for the rows it keeps, while few
  // are).
  void SetFilter(BoundExprPtr filter, int level, int first_slot, std::vector<bool> columns);
  // Counts an open in the statement run `epoch` (starting over in a new run); returns how many
  // opens the group has had in it, this one included.
  int CountOpen(uint64_t epoch);
  // The rows of the current statement run, read into the hash at the first call in it.
  std::shared_ptr<const Rows> Build(Context& ctx);

  const TableDef* table() const { return table_; }
  const std::vector<int>& positions() const { return positions_; }

 private:
  // Whether the row read passes the filter (the row's values are put back after the test).
  bool Passes(Context& ctx, const std::vector<bool>& used, int64_t rowid, std::vector<Value>* row);

  const TableDef* table_;
  std::vector<int> positions_;
  std::vector<std::shared_ptr<std::vector<bool>>> readers_;
  bool all_columns_ = false;  // a reader reads every column
  uint64_t epoch_ = 0;        // the statement run the opens and the rows belong to
  int opens_in_epoch_ = 0;
  std::shared_ptr<const Rows> rows_;  // null until built in the statement run
  BoundExprPtr filter_;               // null: every row with a key is kept
  int filter_level_ = 0, filter_first_slot_ = 0;
  std::vector<bool> filter_columns_;
  std::vector<Value> filter_frame_;  // the slots the filter reads a row from
};

class HashedRereadNode : public PlanNode {
 public:
  // `hash`: the group's shared hash (its table and equality positions); `keys`: one key
  // expression per position. `used`: the columns any expression reads (null: all of them).
  HashedRereadNode(std::shared_ptr<RereadHash> hash, int level, int first_slot,
                   std::shared_ptr<std::vector<bool>> used, std::vector<BoundExprPtr> keys);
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
  // Points next_hit_ at the first row whose equality columns equal the keys (kNone when no row
  // can).
  void Lookup(Context& ctx);

  TableScanNode scan_;  // the group's first open of a statement run
  std::shared_ptr<RereadHash> hash_;
  std::shared_ptr<const RereadHash::Rows> rows_;  // what the hash held at the last hashed open
  std::vector<BoundExprPtr> keys_;
  bool hashed_ = false;
  size_t next_hit_ = RereadHash::kNone;
};

}  // namespace engine
