// Rows of user tables in the page store: one storage table per user table (see TableDef's storage
// names), one storage index per index of the table, text keys under the TSQL collation.
//
// These functions do storage work only; the rules of SQL Server (constraints, conversions,
// messages) are the executor's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/storage/sqlite_file.h"

namespace engine {

void CreateStorageTable(SqliteFile& f, const TableDef& def);
void DropStorageTable(SqliteFile& f, const TableDef& def);
void CreateStorageIndex(SqliteFile& f, const TableDef& def, const IndexDef& ix);
void DropStorageIndex(SqliteFile& f, const TableDef& def, const IndexDef& ix);
// REQUIRES: `def` already lists the column.
void AddStorageColumn(SqliteFile& f, const TableDef& def, const ColumnDef& col);
// REQUIRES: no storage index covers the column any more.
void DropStorageColumn(SqliteFile& f, const TableDef& def, int column_id);
void TruncateStorage(SqliteFile& f, const TableDef& def);

// Whether a row with this row id exists.
bool RowIdExists(SqliteFile& f, const TableDef& def, int64_t rowid);
// Moves a row to another row id (REQUIRES: the target id is free).
void MoveRow(SqliteFile& f, const TableDef& def, int64_t from, int64_t to);

// Inserts a row (values in column order, each of its column's type); returns its row id (the key
// value on a key-ordered table: REQUIRES the caller checked it is free).
int64_t InsertRow(SqliteFile& f, const TableDef& def, const std::vector<Value>& values);
void UpdateRow(SqliteFile& f, const TableDef& def, int64_t rowid, const std::vector<Value>& values);
// Writes one column of a row.
void UpdateCell(SqliteFile& f, const TableDef& def, int64_t rowid, int column_pos, const Value& v);
void DeleteRow(SqliteFile& f, const TableDef& def, int64_t rowid);
bool TableHasRows(SqliteFile& f, const TableDef& def);
// The number of rows the table holds now (planning's estimates).
int64_t CountRows(SqliteFile& f, const TableDef& def);

// Reads rows of one table: all of them, or those whose listed columns equal given keys.
// Each open reader holds a statement of its own, so readers nest freely.
// A scan that reads some columns of every row and the others by row id only for the rows it
// keeps pays a lookup per row kept, where reading whole rows pays a read of those other columns
// per row: past a few hundred rows read, when more than a third of them were kept, whole rows
// cost less.
inline bool WholeRowsCostLess(int64_t rows_read, int64_t rows_kept) {
  constexpr int64_t kTrialRows = 256;
  return rows_read >= kTrialRows && rows_kept * 3 > rows_read;
}

class RowReader {
 public:
  RowReader(SqliteFile& f, const TableDef& def);
  // A reader of row ids only (existence and uniqueness checks): no column is fetched.
  struct RowIdsOnly {};
  RowReader(SqliteFile& f, const TableDef& def, RowIdsOnly);
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // Reads only the columns marked (positions in def.columns); the others come back NULL. By
  // default every column is read.
  void SetColumns(const std::vector<bool>& needed);
  // The positions read, in order.
  const std::vector<int>& columns() const { return cols_; }
  // Every row, in row-id order.
  void OpenScan();
  // The rows whose row id is above `after` and at most `last`, in row-id order (found without
  // reading the others).
  void OpenScanAfter(int64_t after, int64_t last);
  // Reads the row whose row id is `rowid` into `values` (as Next does) and closes; false when
  // there is none.
  bool ReadRow(int64_t rowid, std::vector<Value>* values);
  // Rows whose columns (positions in def.columns) equal the keys; REQUIRES: each key already of its
  // column's type. With null_matches, a NULL key matches NULL (uniqueness checks); otherwise a
  // NULL key matches nothing (query seeks).
  void OpenSeek(const std::vector<int>& column_positions, const std::vector<Value>& keys,
                bool null_matches);
  // Next row: its id and values (one per column; left as they are when reading row ids only);
  // false at the end.
  bool Next(int64_t* rowid, std::vector<Value>* values);
  void Close();

 private:
  // Opens the one row whose row id is `rowid`, if there is one.
  void OpenRow(int64_t rowid);
  // Makes `sql` the reader's statement (reusing the one it holds when the text is the same).
  // REQUIRES: Close() was called since the statement was last stepped.
  void Acquire(const std::string& sql);
  SqliteFile& file_;
  const TableDef& def_;
  std::vector<int> cols_;  // positions read, in result order after the row id
  std::string col_sql_;    // ", c1, c4" for cols_
  std::string scan_sql_;   // built on first use
  std::string after_sql_;  // OpenScanAfter's, built on first use
  std::string row_sql_;    // OpenRow's, built on first use
  std::vector<int> seek_positions_;
  bool seek_null_matches_ = false;
  std::string seek_sql_;  // for seek_positions_ / seek_null_matches_
  std::string sql_;       // the statement borrowed now
  std::unique_ptr<SqliteStatement> stmt_;
  bool stepped_ = false;    // stmt_ has been stepped since it was last reset
  bool by_row_id_ = false;  // the open seek is on the row id: one row at most
  bool empty_ = false;
};

}  // namespace engine
