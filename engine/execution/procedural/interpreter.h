// Interpreter: runs a parsed batch or routine body statement by statement — control flow,
// variables, transactions, cursors — and hands each data or schema statement to its executor,
// each statement atomic. Data statements and expressions are prepared once and reused while the
// catalogue stays as it was (loops and repeated routine calls bind nothing again).
//
// Error handling follows SQL Server: an error that ends a statement is reported and the batch (or
// procedure) goes on with the next statement; an error that aborts the batch (conversion failures,
// unknown names) ends it; inside TRY the CATCH block receives it; inside a function or trigger
// every error ends the statement that called it.
#pragma once

#include <span>

#include <functional>
#include <optional>
#include <unordered_map>

#include "engine/execution/binding/binder.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/parser/ast.h"

namespace engine {

// Prepared statements and bound expressions of one batch or routine, by AST node.
struct PlanCache {
  struct Entry {
    const Catalog* catalog = nullptr;
    uint64_t version = 0;
    std::unique_ptr<Prepared> stmt;
    BoundExprPtr expr;
  };
  std::unordered_map<const void*, Entry> entries;
};

class Interpreter {
 public:
  enum class Mode { kBatch, kProcedure, kFunction, kTrigger };

  // `in_try`: the caller runs inside TRY, so every error goes back to it. `plans`: a routine's
  // plan cache kept across invocations (null: the interpreter keeps its own).
  explicit Interpreter(SessionState& session, Mode mode = Mode::kBatch, bool in_try = false,
                       PlanCache* plans = nullptr);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // The interpreter runs the body of `module`: under the ANSI_NULLS and QUOTED_IDENTIFIER it was
  // created with, and the messages and errors of its statements name it as their procedure.
  // REQUIRES: a routine or trigger interpreter (the caller's options come back when it ends).
  void EnterModule(const ObjectInfo& module);

  VariableTable& vars() { return vars_; }
  Context& ctx() { return ctx_; }

  // Declares a variable holding a parameter's value before the batch runs (a client's bound
  // parameter: the value never becomes part of the statement text).
  void DeclareParameter(const std::string& name, const Value& value);
  // Declares every variable the statements declare: T-SQL variables exist from the start of the
  // batch or routine, whichever branch declares them. Throws 134 for a name declared twice.
  void Predeclare(const std::vector<ast::StmtPtr>& body);

  // Parses and runs a batch one top-level statement at a time, after a first pass that checks
  // the whole batch's syntax and declares its variables (nothing runs when the batch does not
  // parse). Only one statement's tree is in memory at a time. Returns false when any error was
  // reported.
  bool RunText(std::string_view text);
  // Runs a routine's body; returns RETURN's value (NULL when it returned none).
  Value RunBody(const std::vector<ast::StmtPtr>& body);

  // What a statement does to the database: a read takes no lock (it sees the last commit); a
  // write waits for the database's write lock (SET LOCK_TIMEOUT bounds the wait); a write of the
  // session's temporary tables and table variables alone takes no lock either (they are in the
  // session's temporary store), and is atomic like a write.
  enum class Access { kRead, kWrite, kTemporary };
  // The access a writing statement needs: kTemporary when all it writes is the session's own.
  Access WriteAccess(const ast::Stmt& s);
  // Runs fn as one atomic statement: all of its changes, or none. It first brings the catalogue
  // up to the file's schema version, inside the transaction (and under the lock) it runs in.
  // Throws 1222 when the write lock is not had within the lock timeout, and 1205 (the whole
  // transaction rolled back) when a transaction that read older data than another session has
  // since committed wants to write.
  void Atomic(Access access, const std::function<void()>& fn);
  // Reports an error to the session's sink (with the messages that precede and follow it).
  void Report(const SqlError& e);
  // A bound expression of the batch, cached.
  const BoundExpr& Bound(const ast::Expr& e);
  bool in_try() const { return try_depth_ > 0; }
  // Evaluates an expression of the batch: its own atomic read, or no transaction at all when it
  // is made of literals and local variables alone.
  Value Evaluate(const ast::Expr& e) { return EvalScalar(e); }

 private:
  // kGoto: a GOTO of goto_label_ left the statement; the list holding the label goes on there.
  enum class Flow { kNormal, kBreak, kContinue, kReturn, kGoto };

  void PredeclareOne(const ast::Stmt* s);
  Flow Exec(const ast::Stmt& s);
  Flow ExecList(const std::vector<ast::StmtPtr>& list) { return ExecListFrom(list, 0); }
  // Runs list[start...]; a GOTO to a label of the list, or of a BEGIN...END block in it, goes on
  // from the label (goto.cpp).
  Flow ExecListFrom(const std::vector<ast::StmtPtr>& list, size_t start);
  // Runs a BEGIN...END block's statements from goto_label_ on (REQUIRES: the block holds it).
  Flow ExecFromLabel(const std::vector<ast::StmtPtr>& list);
  Flow ExecSimple(const ast::Stmt& s);
  // SET SHOWPLAN_TEXT ON: whether a statement of a batch shows its plan instead of running (every
  // one but USE and the SET SHOWPLAN_TEXT that ends it), and showing it: the statement's text,
  // then a SELECT's plan, each a result set of one column StmtText.
  bool ShowsPlanOnly(const ast::Stmt& s) const;
  Flow ShowPlan(const ast::Stmt& s);
  Prepared& Plan(const ast::Stmt& s);
  bool EvalCondition(const ast::Expr& e);
  Value EvalScalar(const ast::Expr& e);
  bool PropagatesAll() const;
  // A statement's error: rethrown when the batch ends or a caller handles it (PropagatesAll, or
  // an error that aborts the batch), else reported, and the batch goes on. The line is the
  // statement's when the error has none. REQUIRES: called in the handler that caught `e`.
  void ReportOrRethrow(SqlError& e, int line);
  // Under SET XACT_ABORT ON a run-time error rolls the transaction back and ends the batch; inside
  // TRY it leaves the transaction uncommittable for the CATCH block instead.
  void ApplyXactAbort(SqlError& e);
  // ARITHABORT ON with ANSI_WARNINGS OFF: an arithmetic error ends the batch and rolls back the
  // open transaction (outside TRY; inside, CATCH takes it as any other error).
  void ApplyArithAbort(SqlError& e);
  // BEGIN TRANSACTION: opens one when none is open, else nests (@@TRANCOUNT + 1).
  void BeginTransaction(const std::string& name);
  // Rolls the whole transaction back (ROLLBACK without a savepoint).
  void RollbackTransaction();
  // SET CURSOR_CLOSE_ON_COMMIT ON: a transaction's end closes the open cursors.
  void CloseCursorsAtTransactionEnd();

  void ExecDeclare(const ast::DeclareStmt& s);
  void ExecSetVariable(const ast::SetVariableStmt& s);
  void ExecSetOption(const ast::SetOptionStmt& s);      // set_options.cpp
  void SetIdentityInsert(const ast::SetOptionStmt& s);  // set_options.cpp
  void ExecTransaction(const ast::TransactionStmt& s);
  void ExecPrint(const ast::PrintStmt& s);
  void ExecRaiserror(const ast::RaiserrorStmt& s);
  void ExecThrow(const ast::ThrowStmt& s);
  // Cursors (cursors.cpp).
  void ExecDeclareCursor(const ast::DeclareCursorStmt& s);
  // SET @c = CURSOR ..., SET @c = @other, SET @c = cursor_name.
  void ExecSetCursor(const ast::SetVariableStmt& s);
  void ExecCursorOp(const ast::CursorOpStmt& s);
  void ExecFetch(const ast::FetchStmt& s);
  // Reads an open cursor's rows again when the data changed since the last read: a KEYSET
  // cursor's rows keep their places (gone ones are marked), a DYNAMIC cursor's current row is
  // found again. Returns true when a dynamic cursor's current row is gone (its position then
  // holds the row that followed it).
  bool RereadCursor(Cursor& c);
  // Runs the cursor's query: its rows and, over one table, their row ids. With `read_on`, only
  // the first row whose row id is above `after` (any row when unset) and at most `last`, and only
  // when the query reads its table's rows in row-id order (see ReadCursorOn; with `last`, a query
  // that sorts or takes TOP rows qualifies too); returns false when it does not (nothing read).
  // With `last`, the cursor is left as it was.
  bool ReadCursorRows(Cursor& c, std::vector<std::vector<Value>>* rows,
                      std::vector<int64_t>* rowids, bool read_on = false,
                      std::optional<int64_t> after = std::nullopt,
                      std::optional<int64_t> last = std::nullopt);
  // FETCH NEXT on a DYNAMIC cursor whose query reads its table's rows in row-id order (one table
  // scanned whole, no ORDER BY, TOP, grouping, DISTINCT or window function): reads only the next
  // row after the one the cursor is on (or the first one), which becomes the cursor's rows, found
  // by a seek on the row id. False when the query is not of that form (nothing read).
  bool ReadCursorOn(Cursor& c);
  // A KEYSET cursor's row `at` read again alone (by a seek on its row id): its values, or marked
  // gone. False when the query does not allow it (see ReadCursorRows; nothing read).
  bool ReadKeysetRow(Cursor& c, size_t at);

  SessionState& s_;
  Mode mode_;
  VariableTable vars_;
  Context ctx_;
  PlanCache own_plans_;
  PlanCache* plans_;
  // Top-level statements of a batch outside loops run once: their plans are not kept.
  int loop_depth_ = 0;
  PlanCache::Entry scratch_stmt_, scratch_expr_;
  bool Caching() const { return mode_ != Mode::kBatch || loop_depth_ > 0; }
  int try_depth_ = 0;
  std::string goto_label_;  // the label of the GOTO being followed
  std::string module_;      // the routine or trigger being run (EnterModule); empty for a batch
  Value return_value_;
  std::vector<std::string> savepoints_;
  CursorMap local_cursors_;  // LOCAL cursors: they end with the batch or routine
  std::optional<int64_t> outer_scope_identity_;  // the caller's SCOPE_IDENTITY(), given back
  SessionOptions outer_options_;                 // the caller's SET options, given back
};

// Schema statements (statements/, one file per kind). Each runs inside Interpreter::Atomic;
// SELECT, INSERT, UPDATE and DELETE are prepared instead (prepared.h).
void ExecCreateTable(Context& ctx, VariableTable& vars, const ast::CreateTableStmt& s);
// Creates a table of these columns and constraints (CREATE TABLE, DECLARE @t TABLE); returns its
// object id. REQUIRES: the name is free.
int CreateTableOf(Context& ctx, VariableTable& vars, const std::string& name,
                  const std::vector<ast::ColumnDefinition>& columns,
                  const std::vector<ast::ConstraintDef>& constraints);
void ExecAlterTable(Context& ctx, VariableTable& vars, const ast::AlterTableStmt& s);
void ExecCreateIndex(Context& ctx, const ast::CreateIndexStmt& s);
void ExecDropIndex(Context& ctx, const ast::DropIndexStmt& s);
void ExecDrop(Context& ctx, const ast::DropStmt& s);
void ExecTruncate(Context& ctx, const ast::TruncateStmt& s);
// CREATE/ALTER VIEW, FUNCTION, PROCEDURE, TRIGGER.
void ExecCreateModule(Context& ctx, const ast::Stmt& s);
// EXEC procedure / EXEC (dynamic) / sp_executesql.
void ExecExecute(Interpreter& caller, const ast::ExecStmt& s);
// INSERT ... EXEC (statements/insert_exec.cpp): the rows of the result sets the EXEC returns go
// into the table.
void ExecInsertExec(Interpreter& caller, const ast::InsertStmt& s);
// EXEC sp_getapplock / sp_releaseapplock (app_lock_procedures.cpp): the return code, or nullopt
// when `s` calls neither.
std::optional<int> ExecAppLockProcedure(Interpreter& caller, const ast::ExecStmt& s);
// EXEC sp_help / sp_helptext / sp_rename (help_procedures.cpp): the return code, or nullopt
// when `s` calls none of them.
std::optional<int> ExecHelpProcedure(Interpreter& caller, const ast::ExecStmt& s);
// The arguments of a system procedure whose parameters are `names` (procedure_arguments.cpp):
// by parameter name (any letter case) or by position; an argument not passed stays empty.
// Raises 8144 for more arguments than parameters and 8145 for a name that is none of them.
std::vector<std::optional<Value>> BindProcedureArguments(Interpreter& caller,
                                                         const ast::ExecStmt& s,
                                                         std::string_view procedure,
                                                         std::span<const std::string_view> names);
// Runs a system procedure's body (procedure_arguments.cpp). An error it raises is reported and
// the call returns `failure`, the batch going on; inside TRY, or for an error that ends the
// batch, the error propagates instead.
int RunSystemProcedure(Interpreter& caller, const ast::ExecStmt& s,
                       int (*run)(Interpreter&, const ast::ExecStmt&), int failure);

// Statements on the server (statements/admin.cpp): handed to the session's ServerHooks, outside
// any statement savepoint. Those on databases and backups refuse to run in a user transaction.
void ExecCreateDatabase(Context& ctx, const ast::CreateDatabaseStmt& s);
void ExecDropDatabase(Context& ctx, const ast::DropStmt& s);
void ExecBackup(Interpreter& caller, const ast::BackupStmt& s);
// RESTORE DATABASE, HEADERONLY, VERIFYONLY and FILELISTONLY.
void ExecRestore(Interpreter& caller, const ast::RestoreStmt& s);
void ExecCreateLogin(Interpreter& caller, const ast::CreateLoginStmt& s);
void ExecDropLogin(Context& ctx, const ast::DropStmt& s);

// SET <option>: throws 195 for an option name SQL Server does not have (set_options.cpp).
void CheckSetOption(const ast::SetOptionStmt& s);

// A value as PRINT shows it: character values as they are, others converted by the default
// style; NULL as the empty text. Also the text of paths, passwords and dynamic SQL.
std::string PrintText(const Value& v);

// Access files: the statements their SQL has, and its errors.
void CheckAccessStatement(const ast::Batch& batch);

// Whether a statement is, or holds, a GOTO (goto.cpp).
bool HasGoto(const ast::Stmt* s);

// The message 3621 follows these errors, as SQL Server sends it.
bool EndsWithStatementTerminated(int number);

}  // namespace engine
