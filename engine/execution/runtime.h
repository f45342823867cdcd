// Run-time state of the executor: a session's state (current database, transaction depth, global
// variables, clock), the variables of the running batch or routine, and the evaluation context
// that bound expressions and plan nodes read.
//
// Thread safety: one session runs on one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/execution/result_sink.h"
#include "engine/storage/app_locks.h"
#include "engine/storage/sqlite_file.h"
#include "engine/types/operations.h"
#include "engine/types/value.h"

namespace engine {

namespace ast {
struct Batch;
}
struct VariableTable;

// A module's definition parsed once, kept while its text is unchanged.
struct ModuleEntry {
  std::string definition;
  std::shared_ptr<ast::Batch> batch;
  std::shared_ptr<void> plans;  // the routine's prepared statements (see Interpreter)
  int active = 0;               // invocations running now (recursion uses plans of its own)
};

// An open database of a session.
struct DatabaseHandle {
  std::string name;
  std::unique_ptr<SqliteFile> file;
  // The session's temporary store's catalogue (#tables, table variables), when it has one;
  // `catalog` hands temporary names to it.
  std::unique_ptr<Catalog> temp_catalog;
  // The catalogue of the instance's global temporary tables (##tables), when it has one; the
  // temporary catalogue hands their names to it.
  std::unique_ptr<Catalog> global_temp_catalog;
  std::unique_ptr<Catalog> catalog;
  std::map<int, ModuleEntry> modules;

  // The parsed definition of a view, function, procedure or trigger (parsed on first use).
  ModuleEntry& Module(const ObjectInfo& o);
};

// What the executor needs of the server around it: its databases (CREATE / DROP DATABASE, USE,
// sys.databases), backups, logins and its name. statements/admin.cpp hands the server's statements
// to it.
class ServerHooks {
 public:
  virtual ~ServerHooks() = default;
  virtual void CreateDatabase(const std::string& name) = 0;
  virtual void DropDatabase(const std::string& name) = 0;
  // Makes `name` the session's current database (USE). Throws 911 when it does not exist.
  virtual void UseDatabase(const std::string& name) = 0;
  // Rows of sys.databases: (name, database_id, create_date ticks).
  struct DatabaseRow {
    std::string name;
    int database_id;
    int64_t created;
  };
  virtual std::vector<DatabaseRow> ListDatabases() = 0;
  virtual std::string ServerName() = 0;
  // The instance's folder (its data root), absolute; empty for a database file on its own.
  virtual std::string InstanceDirectory() { return {}; }
  // BACKUP DATABASE name TO DISK = path.
  virtual void Backup(const std::string& database, const std::string& path) = 0;
  // RESTORE DATABASE (with REPLACE or not) / HEADERONLY / VERIFYONLY / FILELISTONLY; results and
  // messages go to the session's sink.
  enum class RestoreKind { kDatabase, kHeaderOnly, kVerifyOnly, kFileListOnly };
  virtual void Restore(RestoreKind kind, const std::string& database, const std::string& path,
                       bool replace) = 0;
  virtual void CreateLogin(const std::string& name, const std::string& password) = 0;
  virtual void DropLogin(const std::string& name) = 0;
};

struct Variable {
  std::string name;  // with @
  SqlType type;
  Value value;
};

// A cursor (DECLARE CURSOR, SET @c = CURSOR): its definition and, while open, its rows.
// procedural/cursors.cpp runs them.
struct Cursor {
  // What the cursor sees of changes after OPEN: none (STATIC, INSENSITIVE), the values of the rows
  // it has but not new rows (KEYSET), all of them (DYNAMIC).
  enum class Kind { kDynamic, kKeyset, kStatic };
  std::string name;  // empty for a cursor made by SET @c = CURSOR
  bool global = true;
  std::shared_ptr<ast::Batch> query;  // the SELECT (bound when read)
  Kind kind = Kind::kDynamic;
  bool scroll = false;                      // every FETCH orientation; otherwise NEXT alone
  bool read_only = false;                   // no WHERE CURRENT OF
  std::vector<std::string> update_columns;  // FOR UPDATE OF

  bool open = false;
  // While open. The rows as last read and, when they come from one table (base_table its object
  // id), the row id of each; a cursor over anything else is a static one.
  int base_table = 0;
  std::vector<std::vector<Value>> rows;
  std::vector<int64_t> rowids;
  std::vector<ColumnInfo> columns;
  int64_t position = -1;       // index of the current row; -1 before the first, rows.size() after
  int64_t current_rowid = -1;  // the base row the cursor is on; -1 when on none
  int64_t read_at = -1;        // the connection's change count when the rows were read
  // The variables as OPEN found them: the query reads them whenever it reads the rows again.
  std::shared_ptr<VariableTable> vars;
  std::vector<bool> present;  // KEYSET: whether each row is still there (-2 when not)
  // DYNAMIC: the rows held are only those read on from the cursor's row since the data changed
  // (FETCH NEXT); any other orientation reads all rows again first.
  bool partial = false;

  // What the cursor behaves as: a cursor over no single table is static.
  Kind effective_kind() const { return base_table ? kind : Kind::kStatic; }
};
using CursorPtr = std::shared_ptr<Cursor>;
// Cursors by the collation key of their names.
using CursorMap = std::map<std::string, CursorPtr>;

// A session's SET options (procedural/set_options.cpp sets them). The on/off ones are bits of
// `flags`, valued as @@OPTIONS reports them; a new session starts as SQL Server's ODBC and OLE DB
// drivers leave one (ANSI_WARNINGS, ANSI_PADDING, ANSI_NULLS, ARITHABORT, QUOTED_IDENTIFIER,
// ANSI_NULL_DFLT_ON and CONCAT_NULL_YIELDS_NULL on).
struct SessionOptions {
  enum Flag : uint32_t {
    kImplicitTransactions = 2,
    kCursorCloseOnCommit = 4,
    kAnsiWarnings = 8,
    kAnsiPadding = 16,
    kAnsiNulls = 32,
    kArithAbort = 64,
    kArithIgnore = 128,
    kQuotedIdentifier = 256,
    kNoCount = 512,
    kAnsiNullDfltOn = 1024,
    kAnsiNullDfltOff = 2048,
    kConcatNullYieldsNull = 4096,
    kNumericRoundAbort = 8192,
    kXactAbort = 16384,
  };
  uint32_t flags = kAnsiWarnings | kAnsiPadding | kAnsiNulls | kArithAbort | kQuotedIdentifier |
                   kAnsiNullDfltOn | kConcatNullYieldsNull;
  int datefirst = 7;                       // SET DATEFIRST: 1 = Monday .. 7 = Sunday
  DateOrder date_order = DateOrder::kMdy;  // SET DATEFORMAT
  std::string language = "us_english";     // SET LANGUAGE
  int textsize = 4096;                     // SET TEXTSIZE, in bytes
  int lock_timeout = -1;       // SET LOCK_TIMEOUT, in milliseconds; -1 waits indefinitely
  bool showplan_text = false;  // SET SHOWPLAN_TEXT: statements show their plans, not run

  bool Has(Flag f) const { return (flags & f) != 0; }
  void Set(Flag f, bool on) { flags = on ? (flags | f) : (flags & ~static_cast<uint32_t>(f)); }
};

// The SQL a session accepts: SQL Server's Transact-SQL, or the narrower SQL of an Access file
// (one statement per batch; no control flow, variables, catalogue views or modules).
enum class Dialect { kTransactSql, kAccess };

struct SessionState {
  DatabaseHandle* db = nullptr;  // current database
  Dialect dialect = Dialect::kTransactSql;
  ServerHooks* hooks = nullptr;
  ResultSink* sink = nullptr;

  int trancount = 0;
  int64_t rowcount = 0;  // @@ROWCOUNT
  int64_t error = 0;     // @@ERROR
  int fetch_status = -1;
  std::optional<int64_t> last_identity;   // @@IDENTITY
  std::optional<int64_t> scope_identity;  // SCOPE_IDENTITY()
  SessionOptions options;
  std::optional<int64_t> fixed_now;  // GETDATE() fixed for tests; the system clock otherwise
  int spid = 51;
  std::string login = "sa";

  int64_t errors_reported = 0;        // errors sent to the sink so far
  std::vector<SqlError> catch_stack;  // errors being handled by CATCH blocks, innermost last
  CursorMap cursors;                  // global cursors
  std::weak_ptr<Cursor> last_opened;  // @@CURSOR_ROWS
  std::vector<std::weak_ptr<Cursor>> opened;  // cursors opened so far (CURSOR_CLOSE_ON_COMMIT)
  int nest_level = 0;                         // routine nesting (@@NESTLEVEL)
  // The routine nesting level (@@NESTLEVEL) at which each #table was created, by object id: a
  // procedure may create a #table of the name of one its caller created (its own hides the
  // caller's), not of one created at its own level.
  std::map<int, int> temporary_levels;
  // The global temporary tables (##name) this session created, by object id: dropped when the
  // session ends (if it has not dropped them itself).
  std::map<int, std::string> global_temporary_tables;
  int insert_exec_depth = 0;         // INSERT ... EXEC statements running (they do not nest: 8164)
  bool rollback_in_trigger = false;  // a trigger rolled the transaction back (error 3609)
  // The INSTEAD OF triggers running now, by object id: a statement inside one on its own object
  // does not fire it again.
  std::vector<int> instead_of_running;
  AppLocks* app_locks = nullptr;  // sp_getapplock's locks; null without an instance

  // SET IDENTITY_INSERT ... ON: the one table of the session whose identity column takes explicit
  // values (its database, object id, and "db.dbo.table" as messages name it).
  struct IdentityInsertTable {
    std::string database;
    int object_id = 0;
    std::string qualified_name;
  };
  std::optional<IdentityInsertTable> identity_insert;

  std::string transaction_name;  // BEGIN TRANSACTION's name for the outermost transaction
  // An error under SET XACT_ABORT ON inside TRY left the transaction uncommittable
  // (XACT_STATE() -1): it may only read, then roll back.
  bool doomed = false;

  // The transaction ended (committed or rolled back): trancount is 0, its app locks are freed.
  void EndTransaction() {
    trancount = 0;
    transaction_name.clear();
    doomed = false;
    if (app_locks) app_locks->ReleaseTransaction();
  }

  int64_t Now() const;
};

// The rows a trigger sees as `inserted` and `deleted`.
struct TriggerRows {
  const TableDef* table = nullptr;
  const std::vector<std::vector<Value>>* inserted = nullptr;
  const std::vector<std::vector<Value>>* deleted = nullptr;
  // Per column of `table`: whether the statement wrote it (UPDATE(), COLUMNS_UPDATED()).
  std::vector<bool> updated;
};

// Evaluation context: the session, the variables of the running batch or routine, and the rows
// of the query blocks being evaluated (frames[level] is the slot array of the query block at that
// nesting level). Bound expressions and plan nodes read it; the interpreter owns one per batch or
// routine invocation.
struct Context {
  SessionState* session = nullptr;
  std::vector<Variable>* vars = nullptr;
  std::vector<Value*> frames;
  const TriggerRows* trigger = nullptr;  // set inside a trigger's body
  CursorMap* local_cursors = nullptr;    // the LOCAL cursors of the running batch or routine
  VariableTable* variables = nullptr;    // the table `vars` belongs to (cursor variables)
  uint64_t epoch = 0;  // bumped per statement run: subquery results cached within one run only

  // GETDATE() and its synonyms: the session clock read once per statement run, so that every
  // row and every reference of one statement sees the same moment.
  int64_t StatementNow() {
    if (now_epoch != epoch) {
      now_epoch = epoch;
      now_ticks = session->Now();
    }
    return *now_ticks;
  }
  std::optional<uint64_t> now_epoch;  // the statement run now_ticks belongs to
  std::optional<int64_t> now_ticks;

  DatabaseHandle& db() { return *session->db; }
  SqliteFile& file() { return *session->db->file; }
  Catalog& catalog() { return *session->db->catalog; }
};

}  // namespace engine
