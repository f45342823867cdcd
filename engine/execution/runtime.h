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
#include "engine/storage/sqlite_file.h"
#include "engine/types/value.h"

namespace engine {

// An open database of a session.
struct DatabaseHandle {
  std::string name;
  std::unique_ptr<SqliteFile> file;
  std::unique_ptr<Catalog> catalog;
};

// What the executor needs of the server around it (database list, files).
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
};

struct Variable {
  std::string name;  // with @
  SqlType type;
  Value value;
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
  bool nocount = false;
  std::optional<int64_t> fixed_now;  // GETDATE() fixed for tests; the system clock otherwise
  int spid = 51;
  std::string login = "sa";

  int64_t Now() const;
};

// Evaluation context: the session, the variables of the running batch or routine, and the rows
// of the query blocks being evaluated (frames[level] is the slot array of the query block at that
// nesting level).
struct Context {
  SessionState* session = nullptr;
  std::vector<Variable>* vars = nullptr;
  std::vector<Value*> frames;

  DatabaseHandle& db() { return *session->db; }
  SqliteFile& file() { return *session->db->file; }
  Catalog& catalog() { return *session->db->catalog; }
};

}  // namespace engine
