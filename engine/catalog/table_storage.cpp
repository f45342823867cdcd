/*
 * Turns table and row operations into SQL text that SQLite runs. The free functions build the text
 * from the table definition, bind values by number and run it at once. RowReader instead borrows a
 * statement from the file, keeps it across reopenings and gives it back when its SQL changes or
 * the reader is destroyed. An Open call chooses the text and binds the keys, Next steps through
 * the rows, and Close resets the statement for the next opening.
 */
#include "engine/catalog/table_storage.h"

#include "engine/storage/row_codec.h"

namespace engine {

namespace {

std::string ColumnList(const TableDef& def) {
  std::string s;
  for (const auto& c : def.columns) {
    s += ", ";
    s += TableDef::StorageColumn(c.column_id);
  }
  return s;
}

// Index creation and seeks share this term, so a seek's expression and collation match the index
// and SQLite can use it. A rid_key_column_id of 0 means that no column doubles as the row id.
std::string KeyTerm(const TableDef& def, int pos) {
  const ColumnDef& c = def.columns[static_cast<size_t>(pos)];
  if (def.rid_key_column_id && c.column_id == def.rid_key_column_id) return "rid";
  std::string term = TableDef::StorageColumn(c.column_id);
  if (StoredAsText(c.type)) term += " COLLATE TSQL";
  return term;
}

}  // namespace

// SQLite makes an INTEGER PRIMARY KEY an alias of its own row id. The other columns have no
// declared type, so no affinity applies and each value keeps the form it was bound in.
void CreateStorageTable(SqliteFile& f, const TableDef& def) {
  std::string sql = "CREATE TABLE " + def.StorageTable() + "(rid INTEGER PRIMARY KEY";
  for (const auto& c : def.columns) sql += ", " + TableDef::StorageColumn(c.column_id);
  sql += ")";
  f.Exec(sql);
}

void DropStorageTable(SqliteFile& f, const TableDef& def) {
  f.Exec("DROP TABLE IF EXISTS " + def.StorageTable());
}

void CreateStorageIndex(SqliteFile& f, const TableDef& def, const IndexDef& ix) {
  // The key of a key-ordered table is the row id itself: nothing to index.
  if (ix.keys.size() == 1 && def.rid_key_column_id &&
      ix.keys[0].column_id == def.rid_key_column_id) {
    return;
  }
  // SQLite takes no schema prefix on the table name after ON, hence the bare name. The index is
  // not UNIQUE, so it accepts duplicate keys.
  std::string sql =
      "CREATE INDEX " + def.StorageIndex(ix.index_id) + " ON " + def.StorageTableBare() + "(";
  for (size_t i = 0; i < ix.keys.size(); ++i) {
    if (i) sql += ", ";
    sql += KeyTerm(def, def.ColumnPosById(ix.keys[i].column_id));
  }
  sql += ")";
  f.Exec(sql);
}

// IF EXISTS also covers an index on the row id key alone, for which CreateStorageIndex made
// nothing.
void DropStorageIndex(SqliteFile& f, const TableDef& def, const IndexDef& ix) {
  f.Exec("DROP INDEX IF EXISTS " + def.StorageIndex(ix.index_id));
}

void AddStorageColumn(SqliteFile& f, const TableDef& def, const ColumnDef& col) {
  f.Exec("ALTER TABLE " + def.StorageTable() + " ADD COLUMN " +
         TableDef::StorageColumn(col.column_id));
}

void DropStorageColumn(SqliteFile& f, const TableDef& def, int column_id) {
  f.Exec("ALTER TABLE " + def.StorageTable() + " DROP COLUMN " +
         TableDef::StorageColumn(column_id));
}

void TruncateStorage(SqliteFile& f, const TableDef& def) {
  f.Exec("DELETE FROM " + def.StorageTable());
}

bool RowIdExists(SqliteFile& f, const TableDef& def, int64_t rowid) {
  SqliteStatement& st = f.Prepare("SELECT 1 FROM " + def.StorageTable() + " WHERE rid = ?1");
  st.BindInt(1, rowid);
  bool any = st.Step();
  // In SQLite a SELECT stopped on a row keeps its read open until it is reset.
  st.Reset();
  return any;
}

void MoveRow(SqliteFile& f, const TableDef& def, int64_t from, int64_t to) {
  SqliteStatement& st = f.Prepare("UPDATE " + def.StorageTable() + " SET rid = ?1 WHERE rid = ?2");
  st.BindInt(1, to);
  st.BindInt(2, from);
  st.Run();
}

// Values take parameters 1 to N and rid takes N + 1: with columns c1 and c2 the text reads (rid,
// c1, c2) VALUES (?3, ?1, ?2). There must be one value per column.
int64_t InsertRow(SqliteFile& f, const TableDef& def, const std::vector<Value>& values) {
  int key_pos = def.rid_key_column_id ? def.ColumnPosById(def.rid_key_column_id) : -1;
  std::string sql = "INSERT INTO " + def.StorageTable() + "(rid" + ColumnList(def) + ") VALUES (?" +
                    std::to_string(values.size() + 1);
  for (size_t i = 0; i < def.columns.size(); ++i) sql += ", ?" + std::to_string(i + 1);
  sql += ")";
  SqliteStatement& st = f.Prepare(sql);
  for (size_t i = 0; i < values.size(); ++i) BindValue(st, static_cast<int>(i) + 1, values[i]);
  if (key_pos >= 0 && !values[static_cast<size_t>(key_pos)].is_null()) {
    st.BindInt(static_cast<int>(values.size()) + 1,
               values[static_cast<size_t>(key_pos)].int_value());
  } else {
    // Given NULL for an INTEGER PRIMARY KEY, SQLite picks the row id itself; the return value
    // reports it.
    st.BindNull(static_cast<int>(values.size()) + 1);
  }
  st.Run();
  return sqlite3_last_insert_rowid(f.handle());
}

// This leaves rid alone: when the key of a key-ordered table changes, MoveRow must change the row
// id too, or seeks by rid still go by the old key.
void UpdateRow(SqliteFile& f, const TableDef& def, int64_t rowid,
               const std::vector<Value>& values) {
  std::string sql = "UPDATE " + def.StorageTable() + " SET ";
  for (size_t i = 0; i < def.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += TableDef::StorageColumn(def.columns[i].column_id) + " = ?" + std::to_string(i + 1);
  }
  sql += " WHERE rid = ?" + std::to_string(def.columns.size() + 1);
  SqliteStatement& st = f.Prepare(sql);
  for (size_t i = 0; i < values.size(); ++i) BindValue(st, static_cast<int>(i) + 1, values[i]);
  st.BindInt(static_cast<int>(def.columns.size()) + 1, rowid);
  st.Run();
}

void UpdateCell(SqliteFile& f, const TableDef& def, int64_t rowid, int pos, const Value& v) {
  SqliteStatement& st =
      f.Prepare("UPDATE " + def.StorageTable() + " SET " +
                TableDef::StorageColumn(def.columns[static_cast<size_t>(pos)].column_id) +
                " = ?1 WHERE rid = ?2");
  BindValue(st, 1, v);
  st.BindInt(2, rowid);
  st.Run();
}

void DeleteRow(SqliteFile& f, const TableDef& def, int64_t rowid) {
  SqliteStatement& st = f.Prepare("DELETE FROM " + def.StorageTable() + " WHERE rid = ?1");
  st.BindInt(1, rowid);
  st.Run();
}

bool TableHasRows(SqliteFile& f, const TableDef& def) {
  SqliteStatement& st = f.Prepare("SELECT 1 FROM " + def.StorageTable() + " LIMIT 1");
  bool any = st.Step();
  st.Reset();
  return any;
}

int64_t CountRows(SqliteFile& f, const TableDef& def) {
  SqliteStatement& st = f.Prepare("SELECT COUNT(*) FROM " + def.StorageTable());
  int64_t n = st.Step() ? st.ColumnInt(0) : 0;
  st.Reset();
  return n;
}

RowReader::RowReader(SqliteFile& f, const TableDef& def) : file_(f), def_(def) {
  SetColumns(std::vector<bool>(def_.columns.size(), true));
}

RowReader::RowReader(SqliteFile& f, const TableDef& def, RowIdsOnly) : file_(f), def_(def) {
  SetColumns(std::vector<bool>(def_.columns.size(), false));
}

RowReader::~RowReader() {
  if (stmt_) file_.Return(sql_, std::move(stmt_));
}

// Drops the texts built for the old column list. Call it before opening, since Next matches cols_
// to the results of the current statement. Positions past the end of needed are read: for column
// ids 1, 2 and 4, {true, false} gives cols_ {0, 2}.
void RowReader::SetColumns(const std::vector<bool>& needed) {
  cols_.clear();
  col_sql_.clear();
  for (size_t i = 0; i < def_.columns.size(); ++i) {
    if (i < needed.size() && !needed[i]) continue;
    cols_.push_back(static_cast<int>(i));
    col_sql_ += ", " + TableDef::StorageColumn(def_.columns[i].column_id);
  }
  scan_sql_.clear();
  after_sql_.clear();
  row_sql_.clear();
  seek_sql_.clear();
}

void RowReader::OpenScan() {
  Close();
  by_row_id_ = false;
  empty_ = false;  // a reader reopened after a scan or an impossible seek reads again
  if (scan_sql_.empty()) {
    scan_sql_ = "SELECT rid" + col_sql_ + " FROM " + def_.StorageTable() + " ORDER BY rid";
  }
  Acquire(scan_sql_);
}

void RowReader::OpenScanAfter(int64_t after, int64_t last) {
  Close();
  by_row_id_ = false;
  empty_ = false;
  if (after_sql_.empty()) {
    after_sql_ = "SELECT rid" + col_sql_ + " FROM " + def_.StorageTable() +
                 " WHERE rid > ?1 AND rid <= ?2 ORDER BY rid";
  }
  Acquire(after_sql_);
  BindValue(*stmt_, 1, Value::BigInt(after));
  BindValue(*stmt_, 2, Value::BigInt(last));
}

void RowReader::OpenRow(int64_t rowid) {
  Close();
  by_row_id_ = true;
  empty_ = false;
  if (row_sql_.empty()) {
    row_sql_ = "SELECT rid" + col_sql_ + " FROM " + def_.StorageTable() + " WHERE rid = ?1";
  }
  Acquire(row_sql_);
  BindValue(*stmt_, 1, Value::BigInt(rowid));
}

// Uses the reader's only statement, so it ends a scan already open on this reader.
bool RowReader::ReadRow(int64_t rowid, std::vector<Value>* values) {
  OpenRow(rowid);
  int64_t id;
  const bool found = Next(&id, values);
  Close();
  return found;
}

void RowReader::OpenSeek(const std::vector<int>& positions, const std::vector<Value>& keys,
                         bool null_matches) {
  Close();
  empty_ = false;
  by_row_id_ = positions.size() == 1 && def_.rid_key_column_id != 0 &&
               def_.columns[static_cast<size_t>(positions[0])].column_id == def_.rid_key_column_id;
  if (!null_matches) {
    for (const auto& k : keys) {
      if (k.is_null()) {
        // In SQL, = with NULL is never true, so no statement is acquired and empty_ alone makes
        // Next return false.
        empty_ = true;
        return;
      }
    }
  }
  // The text depends on the positions and null_matches, not on the key values, so a repeated seek
  // only binds again. With null_matches, a number column 1 and a text column 4 give c1 IS ?1 AND
  // c4 COLLATE TSQL IS ?2.
  if (seek_sql_.empty() || positions != seek_positions_ || null_matches != seek_null_matches_) {
    seek_sql_ = "SELECT rid" + col_sql_ + " FROM " + def_.StorageTable() + " WHERE ";
    for (size_t i = 0; i < positions.size(); ++i) {
      if (i) seek_sql_ += " AND ";
      seek_sql_ += KeyTerm(def_, positions[i]) +
                   // The row id is never NULL: "=" lets the store find the row directly.
                   (null_matches && KeyTerm(def_, positions[i]) != "rid" ? " IS ?" : " = ?") +
                   std::to_string(i + 1);
    }
    seek_positions_ = positions;
    seek_null_matches_ = null_matches;
  }
  Acquire(seek_sql_);
  for (size_t i = 0; i < keys.size(); ++i) BindValue(*stmt_, static_cast<int>(i) + 1, keys[i]);
}

bool RowReader::Next(int64_t* rowid, std::vector<Value>* values) {
  if (empty_ || !stmt_) return false;
  if (by_row_id_ && stepped_) {
    // A row id names one row at most: no need to step on to the end.
    empty_ = true;
    return false;
  }
  stepped_ = true;
  if (!stmt_->Step()) {
    // Stepping a reset statement would run the query again from its first row; empty_ makes
    // further calls return false instead.
    stmt_->Reset();
    stepped_ = false;
    empty_ = true;
    return false;
  }
  *rowid = stmt_->ColumnInt(0);
  if (cols_.empty()) return true;  // reading row ids only
  // A vector that already has the right size is not refilled, so its unread positions keep what
  // they hold.
  if (values->size() != def_.columns.size()) {
    values->resize(def_.columns.size());
    for (size_t i = 0; i < def_.columns.size(); ++i)
      (*values)[i] = Value::Null(def_.columns[i].type);
  }
  // Result 0 is rid, so cols_[j] is read from result j + 1: with cols_ {0, 2}, result 2 fills
  // position 2.
  for (size_t j = 0; j < cols_.size(); ++j) {
    size_t pos = static_cast<size_t>(cols_[j]);
    (*values)[pos] = ReadValue(*stmt_, static_cast<int>(j) + 1, def_.columns[pos].type);
  }
  return true;
}

void RowReader::Close() {
  // The statement stays with the reader (reset), so reopening with the same text costs no lookup.
  if (stmt_ && stepped_) stmt_->Reset();
  stepped_ = false;
}

void RowReader::Acquire(const std::string& sql) {
  if (stmt_ && sql_ == sql) return;  // Close() has reset it
  // The statement goes back under the text it was borrowed with, so this must come before sql_ is
  // overwritten.
  if (stmt_) file_.Return(sql_, std::move(stmt_));
  sql_ = sql;
  stmt_ = file_.Borrow(sql_);
}

}  // namespace engine
