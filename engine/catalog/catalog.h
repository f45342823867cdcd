// The catalogue of one database: its objects (tables, views, functions, procedures, triggers and
// the constraints that SQL Server also lists as objects), the definitions of tables (columns,
// indexes, keys, defaults, checks) and of modules (their text as sent).
//
// The catalogue lives in the database file (tables __objects, __meta, __identity; FORMAT.md) and is
// mirrored in memory; every change writes through inside the caller's transaction. The file is the
// truth: many sessions share it, and every change also bumps a schema version kept in __meta, so a
// session calls Refresh at the start of each statement (inside the transaction that runs it) and
// reloads only when the version moved. After a rollback the caller reloads it (Reload), so memory
// never runs ahead of the file. Object ids are handed out from a counter in the file, under the
// write lock.
//
// Names compare under the default collation (case-insensitive). Only the schema dbo holds user
// objects.
//
// Thread safety: belongs to one session's database connection.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/storage/sqlite_file.h"
#include "engine/types/value.h"

namespace engine {

// An instance's global temporary tables (##name) live in a store its sessions share, under ids
// from this one up to -1; a session's own temporary objects have ids below it.
inline constexpr int kFirstGlobalTemporaryObjectId = -1000000000;
inline bool IsGlobalTemporaryId(int object_id) {
  return object_id < 0 && object_id >= kFirstGlobalTemporaryObjectId;
}

// Stored by ordinal in __objects.type (FORMAT.md): append-only, never reorder or reuse a value.
enum class ObjectType {
  kTable,
  kView,
  kScalarFunction,
  kProcedure,
  kTrigger,
  kPrimaryKey,
  kUniqueConstraint,
  kForeignKey,
  kDefault,
  kCheck,
};

// sys.objects.type ("U ", "V ", "FN", "P ", "TR", "PK", "UQ", "F ", "D ", "C ").
std::string_view ObjectTypeCode(ObjectType t);
// sys.objects.type_desc ("USER_TABLE", "VIEW", ...).
std::string_view ObjectTypeDesc(ObjectType t);

// Stored by ordinal in table definitions (FORMAT.md): append-only, never reorder or reuse a value.
enum class FkAction { kNoAction, kCascade, kSetNull, kSetDefault };

struct ColumnDef {
  int column_id = 0;
  std::string name;
  SqlType type;
  bool nullable = true;
  bool identity = false;
  int64_t seed = 1, increment = 1;
  int default_object_id = 0;  // the DEFAULT constraint, when any
  std::string default_name;
  std::string default_sql;  // the default's expression text, e.g. "((0))"
};

struct IndexKey {
  int column_id = 0;
  bool descending = false;
};

struct IndexDef {
  int index_id = 0;  // 1 for the clustered index, 2.. for nonclustered ones
  std::string name;
  bool unique = false;
  bool primary_key = false;
  bool unique_constraint = false;
  bool clustered = false;
  int constraint_object_id = 0;  // the PK/UQ constraint object; 0 for a plain index
  std::vector<IndexKey> keys;
  std::vector<int> included;  // column ids
};

struct ForeignKeyDef {
  int object_id = 0;
  std::string name;
  std::vector<int> columns;  // in this table
  int ref_table_id = 0;
  std::vector<int> ref_columns;
  FkAction on_delete = FkAction::kNoAction;
  FkAction on_update = FkAction::kNoAction;
  bool enabled = true;
  // Added or enabled WITH NOCHECK: the rows already there were not verified (is_not_trusted).
  bool not_trusted = false;
};

struct CheckDef {
  int object_id = 0;
  std::string name;
  std::string sql;    // the condition's text
  int column_id = 0;  // for a column-level check; 0 for a table-level one
  bool enabled = true;
  bool not_trusted = false;  // as ForeignKeyDef::not_trusted
};

struct TableDef {
  int object_id = 0;
  std::string name;
  std::vector<ColumnDef> columns;
  int next_column_id = 1;
  std::vector<IndexDef> indexes;
  std::vector<ForeignKeyDef> foreign_keys;
  std::vector<CheckDef> checks;
  // A table created with a primary key of one int/smallint/tinyint column keeps each row under
  // its key value as row id (one b-tree walk to find a row by key, rows in key order). 0: none.
  int rid_key_column_id = 0;

  // Position in `columns` of the column with this name, or -1.
  int ColumnPos(std::string_view name) const;
  // Position in `columns` of the column with this id, or -1.
  int ColumnPosById(int column_id) const;
  const IndexDef* FindIndex(std::string_view name) const;
  const IndexDef* PrimaryKey() const;
  int IdentityPos() const;  // position of the identity column, or -1
  // A session's temporary table (#name, or a table variable): kept in the session's temporary
  // store, under a negative object id.
  bool temporary() const { return object_id < 0; }
  // A global temporary table (##name), in the store the instance's sessions share.
  bool global_temporary() const { return IsGlobalTemporaryId(object_id); }
  // The schema a temporary table's store is attached under.
  const char* TempSchema() const { return global_temporary() ? kGlobalTempSchema : kTempSchema; }
  // The storage table's and columns' names in the page store: "t<id>" in the database file;
  // "tempdb.x<-id>" in the session's temporary store. StorageTableBare is the name without its
  // schema (CREATE INDEX names the schema on the index only).
  std::string StorageTableBare() const {
    return temporary() ? "x" + std::to_string(-static_cast<int64_t>(object_id))
                       : "t" + std::to_string(object_id);
  }
  std::string StorageTable() const {
    return temporary() ? std::string(TempSchema()) + "." + StorageTableBare() : StorageTableBare();
  }
  static std::string StorageColumn(int column_id) { return "c" + std::to_string(column_id); }
  std::string StorageIndex(int index_id) const {
    return temporary() ? std::string(TempSchema()) + ".x" +
                             std::to_string(-static_cast<int64_t>(object_id)) + "_" +
                             std::to_string(index_id)
                       : "i" + std::to_string(object_id) + "_" + std::to_string(index_id);
  }
  // The schema under which a session's temporary store is attached to its database connection.
  static constexpr const char* kTempSchema = "tempdb";
  // ... and the store of the instance's global temporary tables.
  static constexpr const char* kGlobalTempSchema = "gtempdb";
};

struct ObjectInfo {
  int object_id = 0;
  std::string name;
  ObjectType type = ObjectType::kTable;
  int parent_id = 0;    // the table of a constraint or trigger; 0 otherwise
  int64_t created = 0;  // datetime ticks
  int64_t modified = 0;
  std::string definition;  // module text as sent (views, functions, procedures, triggers)
  // A module's SET ANSI_NULLS and SET QUOTED_IDENTIFIER when it was created: its statements are
  // read and run under them, whatever the session that calls it has set.
  bool ansi_nulls = true;
  bool quoted_identifier = true;
};

// Whether a table name denotes a session's temporary table: #name (local) or ##name (global).
bool IsTemporaryName(std::string_view name);
// Whether it denotes a global temporary table (##name), which every session of the instance sees.
inline bool IsGlobalTemporaryName(std::string_view name) {
  return name.size() > 1 && name[0] == '#' && name[1] == '#';
}
// Whether the name is a table variable's (@name).
inline bool IsTableVariableName(std::string_view name) {
  return !name.empty() && name[0] == '@';
}

class Catalog {
 public:
  // The catalogue of the database file; with `schema` (TableDef::kTempSchema), the catalogue of
  // the session's temporary store attached under that name, whose objects have negative ids.
  explicit Catalog(SqliteFile* file, std::string schema = "");

  // Creates the catalogue tables in a new, empty database file (or, with `schema`, in the
  // temporary store attached under that name).
  static void Initialize(SqliteFile* file, std::string_view database_name,
                         const std::string& schema = "");

  // Hands lookups of temporary names (#t, @t), negative ids and their changes to `temp`, the
  // catalogue of the session's temporary store; objects() and tables() stay this database's own.
  // REQUIRES: `temp` outlives this catalogue.
  void AttachTemporary(Catalog* temp) { temp_ = temp; }
  Catalog* temporary() const { return temp_; }
  // Reads the catalogue from the file (again).
  void Reload();
  // Reloads the catalogue when the file's schema version differs from the one it was read at
  // (another session changed the schema). One small read. REQUIRES: an open transaction.
  void Refresh();

  // Bumped on every change and reload, so cached plans and module texts can tell that the schema
  // moved.
  uint64_t version() const { return version_ + (temp_ ? temp_->version() : 0); }

  // ---- Lookups (nullptr when absent) ----
  const ObjectInfo* FindObject(std::string_view name) const;
  const ObjectInfo* ObjectById(int object_id) const;
  const TableDef* FindTable(std::string_view name) const;
  const TableDef* TableById(int object_id) const;
  const std::map<int, ObjectInfo>& objects() const { return objects_; }
  const std::map<int, TableDef>& tables() const { return tables_; }

  // ---- Changes (write through to the file) ----
  // A new object id (never reused), taken from the file's counter. REQUIRES: the write lock.
  int NewObjectId();
  // A new object id for an object of the table `table_id` or named `name`: from the temporary
  // store's counter (negative) when that table, or the name, is temporary.
  int NewObjectIdFor(int table_id);
  int NewObjectIdNamed(std::string_view name);
  // Adds a table: creates its storage table and the catalogue entries of its constraints.
  void CreateTable(TableDef def, int64_t now);
  // Stores a changed table definition (columns, indexes, keys...) and registers/unregisters the
  // constraint objects it names. Storage-level changes are the caller's (see table_storage.h).
  void SaveTable(const TableDef& def, int64_t now);
  // Removes a table with its constraints and triggers, and drops its storage table.
  void DropTable(int object_id);
  // Adds a module (view, function, procedure, trigger).
  void AddModule(ObjectInfo info);
  void DropObject(int object_id);
  // Gives an object a new name: a table's definition, and the entry in its table that names a
  // key, foreign key, check or default constraint, follow. Module texts are left as they are.
  void RenameObject(int object_id, const std::string& new_name);
  // The column names a view had when it was created (its `*` expanded then), kept with it.
  void SetViewColumns(int object_id, const std::vector<std::string>& names);
  std::optional<std::vector<std::string>> ViewColumns(int object_id);

  // ---- Identity ----
  // The next identity value for the table (seed on first use), and records it as used.
  int64_t NextIdentity(const TableDef& def);
  // The last identity value handed out, if any.
  std::optional<int64_t> CurrentIdentity(int object_id);
  // Writes back identity values handed out by statements that were then rolled back, so they are
  // not given out again (call after a statement's rollback, in a write transaction).
  void KeepIdentityHigh();
  // An explicit value went into the identity column (SET IDENTITY_INSERT ON): when it lies beyond
  // the last value handed out (in the increment's direction), numbering goes on after it.
  void IdentityInserted(const TableDef& def, int64_t value);
  // Resets the identity (TRUNCATE TABLE): the next value is the seed again.
  void ResetIdentity(int object_id);

  std::string database_name() const { return database_name_; }

 private:
  void IndexObject(const ObjectInfo& o);
  void UnindexObject(const ObjectInfo& o);
  void WriteObject(const ObjectInfo& o, const std::string& body);
  void RegisterConstraints(const TableDef& def, int64_t now);
  // Records a change of the catalogue: bumps the schema version in the file and in memory.
  void Changed();

  // The attached temporary catalogue when it owns the name (#t, @t) or the id (negative); null
  // when this catalogue does. A session's temporary catalogue hands on the global temporary names
  // (##t) and ids to the instance's, attached to it in turn.
  Catalog* TempForName(std::string_view name) const;
  Catalog* TempForId(int object_id) const {
    if (!temp_) return nullptr;
    if (!schema_.empty()) return IsGlobalTemporaryId(object_id) ? temp_ : nullptr;
    return object_id < 0 ? temp_ : nullptr;
  }
  // A catalogue table's name under this catalogue's schema ("__objects", "tempdb.__objects").
  std::string Tab(const char* table) const {
    return schema_.empty() ? table : schema_ + "." + table;
  }

  SqliteFile* file_;
  std::string schema_;
  Catalog* temp_ = nullptr;
  std::string database_name_;
  // Identity values handed out in this session, kept across rollbacks: as on SQL Server, a value
  // once taken is not given out again even when its statement fails.
  std::map<int, int64_t> identity_high_;
  uint64_t version_ = 0;
  int64_t schema_version_ = 0;  // the file's schema version this mirror reflects
  std::map<int, ObjectInfo> objects_;
  std::map<int, TableDef> tables_;
  std::unordered_map<std::string, int> by_name_;  // collation key -> object id
};

// Serialised form of a table definition kept in __objects.body.
std::string SerializeTable(const TableDef& def);
TableDef DeserializeTable(std::string_view body);

}  // namespace engine
