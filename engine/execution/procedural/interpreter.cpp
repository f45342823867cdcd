/*
 * Runs the text of a batch, or the body of a routine or trigger, statement by statement against a
 * session. RunText parses everything once to check it and to declare variables, then executes each
 * statement through Exec, which handles control flow itself and passes the rest to ExecSimple.
 * Statements that touch data run inside Atomic, which gives each a transaction or savepoint of its
 * own and undoes it on failure. Errors travel as SqlError exceptions until they are reported to
 * the client, caught by a TRY block or passed on to the caller. Transaction count, options, last
 * error and the doomed flag live in the session state, which nested interpreters share, while
 * variables, cursors and savepoint names belong to one interpreter.
 */
#include "engine/execution/procedural/interpreter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/temporary_tables.h"
#include "engine/parser/parser.h"
#include "engine/storage/sqlite_file.h"
#include "engine/types/type_errors.h"

namespace engine {

namespace {

// Statement runs are numbered across all interpreters: a routine's plans, with the subquery
// results cached in them for one run, serve every call of the routine, so a number given to one
// call's statement must never come back in a later call.
uint64_t NextEpoch() {
  // The counter is atomic because interpreters on several threads may draw from it. The first
  // number given out is 1.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

int64_t SessionState::Now() const {
  // A fixed time, when set, is returned unchanged, so all calls agree for as long as it stands.
  if (fixed_now) return *fixed_now;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r fills a buffer of the caller's own, where localtime would share one between
  // threads. The tm fields count years from 1900 and months from 0, which the call below corrects.
  localtime_r(&t, &local);
  // Calendar fields stop at whole seconds, so the milliseconds are taken from the same clock
  // reading: a count ending in 123 gives 123 ms.
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return DateTimeTicks(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec, ms);
}

// Tells Report whether to send the extra "statement terminated" message after an error. It does
// not influence whether the batch goes on.
bool EndsWithStatementTerminated(int number) {
  switch (number) {
    case 515:
    case 547:
    case 2601:
    case 2627:
    case 8152:
    case 1505:
    case 512:
    case 544:
      return true;
    default:
      return errors::IsArithmeticError(number);  // divide by zero, overflows
  }
}

// Accepts a text with at most one statement that is not empty. Stray empty statements are not
// counted, and a text made only of them passes.
void CheckAccessStatement(const ast::Batch& batch) {
  std::vector<const ast::Stmt*> real;
  for (const auto& st : batch.statements) {
    if (st->kind() != ast::StmtKind::kEmpty) real.push_back(st.get());
  }
  if (real.size() > 1) {
    throw errors::CharactersAfterEndOfStatement();
  }
  if (real.empty()) return;
  switch (real[0]->kind()) {
    case ast::StmtKind::kSelect:
    case ast::StmtKind::kInsert:
    case ast::StmtKind::kUpdate:
    case ast::StmtKind::kDelete:
    case ast::StmtKind::kCreateTable:
    case ast::StmtKind::kAlterTable:
    case ast::StmtKind::kCreateIndex:
    case ast::StmtKind::kDropIndex:
      return;
    case ast::StmtKind::kDrop:
      // DROP is accepted for tables alone; for other kinds of object it falls through to the
      // error.
      if (real[0]->As<ast::DropStmt>().object == ast::ObjectKind::kTable) return;
      break;
    default:
      break;
  }
  throw errors::InvalidAccessStatement();
}

// A null becomes the empty string here. Callers that must tell the two apart test for null first,
// as TextOf in the help procedures does.
std::string PrintText(const Value& v) {
  if (v.is_null()) return "";
  return v.type().IsCharacter() ? v.str() : FormatAsText(v);
}

// ---- Interpreter ------------------------------------------------------------------------------

Interpreter::Interpreter(SessionState& session, Mode mode, bool in_try, PlanCache* plans)
    : s_(session), mode_(mode), plans_(plans ? plans : &own_plans_) {
  // The context holds pointers to this interpreter's own variables and cursors, so it must not
  // outlive the interpreter.
  ctx_.session = &s_;
  ctx_.vars = &vars_.vars;
  ctx_.variables = &vars_;
  ctx_.local_cursors = &local_cursors_;
  // A caller already inside a TRY block starts the depth at 1, so errors leave this interpreter as
  // exceptions and reach that block instead of being reported here.
  if (in_try) try_depth_ = 1;
  // A routine, trigger or dynamic batch is a scope of its own for SCOPE_IDENTITY(), and the SET
  // options it changes go back to the caller's when it returns.
  if (mode_ != Mode::kBatch) {
    outer_scope_identity_ = std::exchange(s_.scope_identity, std::nullopt);
    outer_options_ = s_.options;
  }
}

Interpreter::~Interpreter() {
  // Table variables end with the batch or routine that declared them.
  if (!vars_.tables.empty()) {
    std::vector<int> ids;
    for (const auto& [key, id] : vars_.tables) ids.push_back(id);
    DropTemporaryTables(s_, ids);
  }
  // The counterpart of the constructor. It runs on every way out, exceptions included, so a
  // failing routine cannot leave its options behind in the caller. A plain batch keeps what it
  // changed.
  if (mode_ != Mode::kBatch) {
    s_.scope_identity = outer_scope_identity_;
    s_.options = outer_options_;
  }
}

// Gives the module the two settings stored with it, whatever the caller has set. The destructor
// puts the caller's options back, which works only in modes other than kBatch.
void Interpreter::EnterModule(const ObjectInfo& module) {
  module_ = module.name;
  s_.options.Set(SessionOptions::kAnsiNulls, module.ansi_nulls);
  s_.options.Set(SessionOptions::kQuotedIdentifier, module.quoted_identifier);
}

// True where an error may not be reported on the spot: a TRY block has to catch it, and a function
// or trigger has to fail the statement that invoked it.
bool Interpreter::PropagatesAll() const {
  return try_depth_ > 0 || mode_ == Mode::kFunction || mode_ == Mode::kTrigger;
}

void Interpreter::Report(const SqlError& reported) {
  ++s_.errors_reported;
  s_.error = reported.number();
  SqlError e = reported;
  if (e.procedure().empty()) e.set_procedure(module_);
  // Errors that came before the main one are sent first and inherit its line and procedure where
  // they have none. Only the main error sets the session's last error number and counts as
  // reported.
  for (SqlError p : e.preceding()) {
    p.set_line_if_unset(e.line());
    if (p.procedure().empty()) p.set_procedure(e.procedure());
    s_.sink->Error(p);
  }
  s_.sink->Error(e);
  if (EndsWithStatementTerminated(e.number())) {
    SqlError terminated = errors::StatementTerminated();
    terminated.set_line(e.line());
    terminated.set_procedure(e.procedure());
    s_.sink->Info(terminated);
  }
}

// Must be called from inside a catch handler, since the bare throw passes on the exception being
// handled. The argument must refer to that same exception, so that the line and the abort flag set
// here travel with it.
void Interpreter::ReportOrRethrow(SqlError& e, int line) {
  e.set_line_if_unset(line);
  ApplyXactAbort(e);
  ApplyArithAbort(e);
  if (PropagatesAll() || e.aborts_batch()) throw;
  Report(e);
}

void Interpreter::ApplyXactAbort(SqlError& e) {
  if (!s_.options.Has(SessionOptions::kXactAbort) || e.severity() <= 10) return;
  // Inside TRY the transaction is not rolled back but marked as doomed: the CATCH block still
  // runs, and writes and COMMIT are refused until a rollback. Outside TRY it is rolled back at
  // once and the batch ends.
  if (in_try()) {
    if (s_.trancount > 0) s_.doomed = true;
    return;
  }
  if (s_.trancount > 0) RollbackTransaction();
  e.set_aborts_batch(true);
}

void Interpreter::ApplyArithAbort(SqlError& e) {
  const SessionOptions& o = s_.options;
  // Applies only while ANSI_WARNINGS is off. The test of aborts_batch matters because
  // ApplyXactAbort runs first and may already have rolled back.
  if (!o.Has(SessionOptions::kArithAbort) || o.Has(SessionOptions::kAnsiWarnings)) return;
  if (!errors::IsArithmeticError(e.number()) || in_try() || e.aborts_batch()) return;
  if (s_.trancount > 0) RollbackTransaction();
  e.set_aborts_batch(true);
}

// Only the outermost BEGIN opens a transaction in the file, gives it its name and notifies the
// client. A nested one just raises the count, so a name given there is not remembered.
void Interpreter::BeginTransaction(const std::string& name) {
  SqliteFile& file = ctx_.file();
  if (s_.trancount == 0 && !file.in_transaction()) file.Begin();
  if (s_.trancount == 0) s_.transaction_name = name;
  if (++s_.trancount == 1) s_.sink->Transaction(ResultSink::TransactionChange::kBegan);
}

void Interpreter::RollbackTransaction() {
  SqliteFile& file = ctx_.file();
  std::optional<TableVariablesKept> kept;
  if (file.in_transaction()) {
    // Table variables are not subject to rollback. Their content is set aside before the file
    // rolls back and restored only after the catalogue has been reloaded.
    kept.emplace(s_);
    file.Rollback();
  }
  // Remembered before EndTransaction runs, so that the client hears of a rollback only if a
  // transaction was open for it.
  const bool had_transaction = s_.trancount > 0;
  s_.EndTransaction();
  savepoints_.clear();
  ctx_.catalog().Reload();
  if (kept) kept->Restore();
  CloseCursorsAtTransactionEnd();
  if (had_transaction) s_.sink->Transaction(ResultSink::TransactionChange::kRolledBack);
}

void Interpreter::DeclareParameter(const std::string& name, const Value& value) {
  SqlType t = value.type();
  // A bare NULL has no type to declare a variable with, so the parameter becomes nvarchar(4000).
  // If the name exists already, only its value is replaced.
  if (t.id == TypeId::kNull) t = SqlType::NVarChar(4000);
  int idx = vars_.Find(name);
  if (idx < 0) idx = vars_.Declare(name, t);
  vars_.vars[static_cast<size_t>(idx)].value = value;
}

// Declares the scalar variables of a body before any of it runs, walking into both branches of IF,
// loop bodies and TRY and CATCH. A DECLARE in a branch that is not taken therefore still makes its
// variable known, and declaring a name twice fails before the first statement.
void Interpreter::Predeclare(const std::vector<ast::StmtPtr>& body) {
  for (const auto& st : body) PredeclareOne(st.get());
}

void Interpreter::PredeclareOne(const ast::Stmt* st) {
  if (!st) return;
  switch (st->kind()) {
    case ast::StmtKind::kDeclare:
      for (const auto& d : st->As<ast::DeclareStmt>().vars) {
        // Registering the name lets ExecSetVariable recognise a SET of a cursor variable. Table
        // variables are left out here because creating one writes to storage; ExecDeclare does
        // that.
        if (d.is_cursor) vars_.cursors.emplace(CollationKey(d.name), nullptr);
        if (d.is_cursor || d.is_table) continue;
        if (vars_.Find(d.name) >= 0) {
          SqlError e = errors::VariableAlreadyDeclared(d.name);
          e.set_line(st->line);
          throw e;
        }
        std::optional<SqlType> t = SqlType::FromName(d.type.name, d.type.args);
        if (!t) {
          SqlError e = errors::TypeNotFound(d.type.name);
          e.set_line(st->line);
          throw e;
        }
        vars_.Declare(d.name, *t);
      }
      break;
    case ast::StmtKind::kSetOption: {
      try {
        // An invalid SET option is found here, before any statement of the batch has had an
        // effect.
        CheckSetOption(st->As<ast::SetOptionStmt>());
      } catch (SqlError& e) {
        e.set_line(st->line);
        throw;
      }
      break;
    }
    case ast::StmtKind::kBlock:
      Predeclare(st->As<ast::BlockStmt>().body);
      break;
    case ast::StmtKind::kIf:
      PredeclareOne(st->As<ast::IfStmt>().then_stmt.get());
      PredeclareOne(st->As<ast::IfStmt>().else_stmt.get());
      break;
    case ast::StmtKind::kWhile:
      PredeclareOne(st->As<ast::WhileStmt>().body.get());
      break;
    case ast::StmtKind::kTryCatch:
      Predeclare(st->As<ast::TryCatchStmt>().try_body);
      Predeclare(st->As<ast::TryCatchStmt>().catch_body);
      break;
    default:
      break;
  }
}

// Returns whether the batch ran without reporting an error, by comparing the session's error count
// before and after. The first pass runs nothing, so a syntax error or double declaration anywhere
// in the text stops the whole batch.
bool Interpreter::RunText(std::string_view text) {
  int64_t before = s_.errors_reported;
  bool has_goto = false;
  // Text converted to dates in this batch reads the session's SET DATEFORMAT.
  ScopedDateOrder date_order(&s_.options.date_order);
  // Read once and used for both passes, so a SET QUOTED_IDENTIFIER inside the batch cannot make
  // the second pass parse the text differently from the first.
  const bool quoted_identifier = s_.options.Has(SessionOptions::kQuotedIdentifier);
  try {
    int count = 0;
    ParseBatchEach(
        text,
        [&](ast::StmtPtr st) {
          if (s_.dialect == Dialect::kAccess) {
            ast::Batch one;
            one.statements.push_back(std::move(st));
            if (++count > 1) {
              throw errors::CharactersAfterEndOfStatement();
            }
            CheckAccessStatement(one);
            return true;
          }
          PredeclareOne(st.get());
          has_goto = has_goto || HasGoto(st.get());
          return true;
        },
        quoted_identifier);
  } catch (SqlError& e) {
    e.set_line_if_unset(1);
    Report(e);
    return false;
  }
  try {
    if (has_goto) {
      // A GOTO may go back to an earlier statement: the whole batch is kept.
      ast::Batch batch = ParseBatch(text, quoted_identifier);
      ExecList(batch.statements);
      plans_->entries.clear();
    } else {
      ParseBatchEach(
          text,
          [&](ast::StmtPtr st) {
            Flow f = ShowsPlanOnly(*st) ? ShowPlan(*st) : Exec(*st);
            // The statement's tree goes away now: nothing may keep plans keyed by it.
            plans_->entries.clear();
            // Returning false stops the parse, so statements after a RETURN are not executed.
            return f != Flow::kReturn;
          },
          quoted_identifier);
    }
  } catch (SqlError& e) {
    e.set_line_if_unset(1);
    // An exception skips the clearing above. The cache is keyed by the addresses of statements,
    // and an address can be reused once its tree is gone, so the entries must go here too.
    plans_->entries.clear();
    Report(e);
  }
  // Only the outermost level ends a doomed transaction. A nested batch leaves it to its caller,
  // whose CATCH block may still be running.
  if (s_.doomed && s_.trancount > 0 && s_.nest_level == 0) {
    RollbackTransaction();
    Report(errors::UncommittableAtEndOfBatch());
  }
  return s_.errors_reported == before;
}

// SET SHOWPLAN_TEXT itself must run for real, or the mode could never be switched off. USE runs
// too; every other statement is only shown.
bool Interpreter::ShowsPlanOnly(const ast::Stmt& s) const {
  if (!s_.options.showplan_text || s.kind() == ast::StmtKind::kUse) return false;
  if (s.kind() != ast::StmtKind::kSetOption) return true;
  const auto& options = s.As<ast::SetOptionStmt>().options;
  return std::none_of(options.begin(), options.end(),
                      [](const std::string& o) { return UpperAscii(o) == "SHOWPLAN_TEXT"; });
}

Interpreter::Flow Interpreter::ShowPlan(const ast::Stmt& s) {
  const std::vector<ColumnInfo> columns{{"StmtText", SqlType::NVarChar(SqlType::kMax)}};
  ResultSink& sink = *s_.sink;
  // The statement's own text goes out as a first result set. Only a SELECT gets a second one with
  // the lines of its plan, and it is prepared but never run.
  sink.BeginResultSet(columns);
  sink.Row({Value::NVarChar(s.source)});
  sink.EndResultSet();
  if (s.kind() != ast::StmtKind::kSelect) return Flow::kNormal;
  try {
    PlanText plan(ctx_.db().name);
    Atomic(Access::kRead,
           [&] { PrepareSelect(ctx_, vars_, s.As<ast::SelectStmt>())->Explain(plan); });
    sink.BeginResultSet(columns);
    for (const std::string& line : plan.lines()) sink.Row({Value::NVarChar(line)});
    sink.EndResultSet();
  } catch (SqlError& e) {
    ReportOrRethrow(e, s.line);
  }
  return Flow::kNormal;
}

Value Interpreter::RunBody(const std::vector<ast::StmtPtr>& body) {
  // Cleared first, so a body that ends without RETURN gives an empty value and not that of an
  // earlier run.
  return_value_ = Value();
  ExecList(body);
  return return_value_;
}

// Runs fn so that it takes effect as a whole or not at all. With no transaction open it begins and
// commits one of its own; inside one, a write is guarded by a savepoint, so a failure undoes the
// statement and keeps the earlier work. fn may run nested statements that call Atomic again.
void Interpreter::Atomic(Access access, const std::function<void()>& fn) {
  SqliteFile& file = ctx_.file();
  Catalog& cat = ctx_.catalog();
  const bool own = !file.in_transaction();
  const bool writes = access != Access::kRead;
  // A read inside a transaction needs no savepoint: it changes nothing.
  const bool savepoint = !own && writes;
  bool savepoint_taken = false;
  uint64_t version = cat.version();
  file.set_lock_timeout(s_.options.lock_timeout);
  // A doomed transaction may still read, so only writes are refused. The check stands before the
  // try, where there is nothing yet to undo.
  if (writes && s_.doomed && s_.trancount > 0) {
    throw errors::UncommittableTransaction();
  }
  try {
    if (access == Access::kWrite) {
      file.BeginWrite();
    } else if (own) {
      file.Begin();
    }
    if (savepoint) {
      file.Savepoint("stmt");
      savepoint_taken = true;
    }
    // The catalogue is refreshed once the transaction is open, and its version is read again. The
    // handler below can then tell a change made by fn from one made by somebody else earlier.
    cat.Refresh();
    version = cat.version();
    // A new number for each run keeps subquery results cached by an earlier run from being taken
    // for this one.
    ctx_.epoch = NextEpoch();
    fn();
    if (own) {
      file.Commit();
    } else if (savepoint) {
      file.Release("stmt");
    }
  } catch (...) {
    bool conflict = false;
    // Rethrowing inside a nested try is how the handler learns the type of the exception. The
    // original stays current, so it can be thrown again at the end.
    try {
      throw;
    } catch (const SnapshotConflict&) {
      conflict = true;
    } catch (...) {
    }
    try {
      // A failed transaction of its own is rolled back entirely. For the savepoint the flag is
      // needed, since the failure may have come before it was taken.
      if (own) {
        file.Rollback();
      } else if (savepoint_taken) {
        file.RollbackTo("stmt");
      }
      if (s_.rollback_in_trigger || conflict) {
        // A trigger's ROLLBACK ends the whole transaction, not just the statement; so does a
        // write conflict, which the transaction cannot get past.
        s_.rollback_in_trigger = false;
        RollbackTransaction();
      } else if (cat.version() != version) {
        cat.Reload();
      }
      // Identity values are not transactional: those the failed statement took stay taken.
      if (access == Access::kWrite) {
        // The rollback may have closed the transaction. A short one is then opened just to store
        // the identity values, and committed at once.
        const bool again = !file.in_transaction();
        if (again) file.BeginWrite();
        cat.KeepIdentityHigh();
        if (again) file.Commit();
      } else if (access == Access::kTemporary && cat.temporary()) {
        const bool again = !file.in_transaction();
        if (again) file.Begin();
        cat.temporary()->KeepIdentityHigh();
        if (again) file.Commit();
      }
    } catch (const StorageError&) {
      // The original error is the one to report.
    }
    // Storage exceptions for a conflict or a lock timeout become the SQL errors a client knows.
    // Any other exception passes through unchanged.
    try {
      throw;
    } catch (const SnapshotConflict&) {
      throw errors::DeadlockVictim(s_.spid);
    } catch (const LockTimeout&) {
      throw errors::LockRequestTimeout();
    }
  }
}

namespace {

// A SELECT writes when it creates a table (SELECT ... INTO), which its first block names.
bool SelectWrites(const ast::QueryExpr& q) {
  // In a UNION or similar the INTO clause belongs to the leftmost block, so only the left side is
  // followed.
  if (q.op != ast::SetOp::kNone) return q.left && SelectWrites(*q.left);
  return q.block && !q.block->into.name.empty();
}

// Whether a name is of the session's own: a #temporary table or a table variable.
bool SessionTableName(const ast::ObjectName& n) {
  return IsTemporaryName(n.name) || IsTableVariableName(n.name);
}

// The table a SELECT ... INTO creates; empty for a SELECT that creates none.
const ast::ObjectName* SelectIntoTarget(const ast::QueryExpr& q) {
  if (q.op != ast::SetOp::kNone) return q.left ? SelectIntoTarget(*q.left) : nullptr;
  return q.block && !q.block->into.name.empty() ? &q.block->into : nullptr;
}

}  // namespace

// Chooses between locking the database for writing and writing only to the session's own tables.
// Statements not listed, such as ALTER TABLE, count as database writes.
Interpreter::Access Interpreter::WriteAccess(const ast::Stmt& s) {
  bool own = false;
  switch (s.kind()) {
    case ast::StmtKind::kSelect: {
      const ast::ObjectName* into = SelectIntoTarget(*s.As<ast::SelectStmt>().query);
      own = into && SessionTableName(*into);
      break;
    }
    case ast::StmtKind::kInsert:
      own = SessionTableName(s.As<ast::InsertStmt>().table);
      break;
    case ast::StmtKind::kUpdate:
      own = SessionTableName(s.As<ast::UpdateStmt>().target);
      break;
    case ast::StmtKind::kDelete:
      own = SessionTableName(s.As<ast::DeleteStmt>().target);
      break;
    case ast::StmtKind::kMerge:
      own = SessionTableName(s.As<ast::MergeStmt>().target);
      break;
    case ast::StmtKind::kCreateTable:
      own = SessionTableName(s.As<ast::CreateTableStmt>().name);
      break;
    case ast::StmtKind::kTruncate:
      own = SessionTableName(s.As<ast::TruncateStmt>().table);
      break;
    case ast::StmtKind::kDrop: {
      const auto& d = s.As<ast::DropStmt>();
      own = d.object == ast::ObjectKind::kTable && !d.names.empty();
      // One ordinary table among the names makes the whole DROP a database write: DROP TABLE #a, b
      // needs kWrite.
      for (const auto& n : d.names) own = own && SessionTableName(n);
      break;
    }
    default:
      break;
  }
  // Without a temporary catalogue, even a session's own table has to go through a full write.
  return own && ctx_.catalog().temporary() ? Access::kTemporary : Access::kWrite;
}

namespace {

// A SELECT reads a table when a block of it has a FROM clause.
bool SelectReadsTable(const ast::QueryExpr& q) {
  if (q.op != ast::SetOp::kNone) {
    return (q.left && SelectReadsTable(*q.left)) || (q.right && SelectReadsTable(*q.right));
  }
  return q.block && !q.block->from.empty();
}

// The statements that open a transaction under SET IMPLICIT_TRANSACTIONS ON when none is open.
bool StartsImplicitTransaction(const ast::Stmt& s) {
  switch (s.kind()) {
    case ast::StmtKind::kSelect:
      return SelectReadsTable(*s.As<ast::SelectStmt>().query);
    case ast::StmtKind::kInsert:
    case ast::StmtKind::kUpdate:
    case ast::StmtKind::kDelete:
    case ast::StmtKind::kMerge:
    case ast::StmtKind::kCreateTable:
    case ast::StmtKind::kAlterTable:
    case ast::StmtKind::kCreateIndex:
    case ast::StmtKind::kDropIndex:
    case ast::StmtKind::kTruncate:
    case ast::StmtKind::kCreateFunction:
    case ast::StmtKind::kCreateProcedure:
    case ast::StmtKind::kCreateView:
    case ast::StmtKind::kCreateTrigger:
    case ast::StmtKind::kFetch:
      return true;
    case ast::StmtKind::kDrop: {
      const ast::ObjectKind k = s.As<ast::DropStmt>().object;
      return k != ast::ObjectKind::kDatabase && k != ast::ObjectKind::kLogin;
    }
    case ast::StmtKind::kCursorOp:
      return s.As<ast::CursorOpStmt>().op == ast::CursorOp::kOpen;
    case ast::StmtKind::kTransaction:
      // BEGIN TRANSACTION is in the list as well, so with the option on and nothing open it ends
      // with a count of 2: one from the implicit transaction and one from the statement. Two
      // COMMITs are then needed.
      return s.As<ast::TransactionStmt>().op == ast::TransactionOp::kBegin;
    default:
      return false;
  }
}

}  // namespace

// Returns the bound form of an expression, reused from the cache while the catalogue and its
// version are the same. Without caching there is a single scratch slot, so the reference is good
// only until the next call.
const BoundExpr& Interpreter::Bound(const ast::Expr& e) {
  if (!Caching()) {
    scratch_expr_.expr.reset();
    Binder b(ctx_, vars_);
    scratch_expr_.expr = b.BindExpr(e, nullptr);
    return *scratch_expr_.expr;
  }
  PlanCache::Entry& entry = plans_->entries[&e];
  const Catalog* cat = &ctx_.catalog();
  if (!entry.expr || entry.catalog != cat || entry.version != cat->version()) {
    // Emptied before binding, so if BindExpr throws, the next call binds again and does not find a
    // stale expression.
    entry.expr.reset();
    Binder b(ctx_, vars_);
    entry.expr = b.BindExpr(e, nullptr);
    entry.catalog = cat;
    entry.version = cat->version();
  }
  return *entry.expr;
}

Prepared& Interpreter::Plan(const ast::Stmt& s) {
  PlanCache::Entry& entry = Caching() ? plans_->entries[&s] : scratch_stmt_;
  if (!Caching()) entry.stmt.reset();
  const Catalog* cat = &ctx_.catalog();
  // A change to the catalogue raises its version, and a USE can bring in another catalogue
  // altogether. Either one makes the plan out of date.
  if (!entry.stmt || entry.catalog != cat || entry.version != cat->version()) {
    entry.stmt.reset();
    switch (s.kind()) {
      case ast::StmtKind::kSelect:
        entry.stmt = PrepareSelect(ctx_, vars_, s.As<ast::SelectStmt>());
        break;
      case ast::StmtKind::kInsert:
        entry.stmt = PrepareInsert(ctx_, vars_, s.As<ast::InsertStmt>());
        break;
      case ast::StmtKind::kUpdate:
        entry.stmt = PrepareUpdate(ctx_, vars_, s.As<ast::UpdateStmt>());
        break;
      case ast::StmtKind::kDelete:
        entry.stmt = PrepareDelete(ctx_, vars_, s.As<ast::DeleteStmt>());
        break;
      case ast::StmtKind::kMerge:
        entry.stmt = PrepareMerge(ctx_, vars_, s.As<ast::MergeStmt>());
        break;
      default:
        throw errors::Internal("no plan for this statement");
    }
    entry.catalog = cat;
    entry.version = cat->version();
  }
  return *entry.stmt;
}

// Executes one statement and tells the caller how to go on: normally, or by leaving a loop, a
// routine or the list for a GOTO. Blocks, conditions, loops and TRY are handled here by recursion.
// What remains goes to ExecSimple, under common error handling.
Interpreter::Flow Interpreter::Exec(const ast::Stmt& s) {
  switch (s.kind()) {
    case ast::StmtKind::kBlock:
      return ExecList(s.As<ast::BlockStmt>().body);
    case ast::StmtKind::kIf: {
      const auto& i = s.As<ast::IfStmt>();
      bool cond;
      try {
        cond = EvalCondition(*i.condition);
      } catch (SqlError& e) {
        ReportOrRethrow(e, s.line);
        // If the condition fails and the error was only reported, neither branch runs and
        // execution goes on after the IF. A failing WHILE condition ends its loop in the same way.
        return Flow::kNormal;
      }
      if (cond) return Exec(*i.then_stmt);
      if (i.else_stmt) return Exec(*i.else_stmt);
      return Flow::kNormal;
    }
    case ast::StmtKind::kWhile: {
      const auto& w = s.As<ast::WhileStmt>();
      for (;;) {
        bool cond;
        try {
          cond = EvalCondition(*w.condition);
        } catch (SqlError& e) {
          ReportOrRethrow(e, s.line);
          return Flow::kNormal;
        }
        if (!cond) break;
        Flow f;
        {
          ScopedIncrement in_loop(loop_depth_);
          f = Exec(*w.body);
        }
        if (f == Flow::kBreak) break;
        // BREAK is used up by this loop, while RETURN and GOTO must reach the levels above.
        // CONTINUE needs no test, as the next round starts anyway.
        if (f == Flow::kReturn || f == Flow::kGoto) return f;
      }
      return Flow::kNormal;
    }
    case ast::StmtKind::kBreak:
      return Flow::kBreak;
    case ast::StmtKind::kContinue:
      return Flow::kContinue;
    case ast::StmtKind::kReturn: {
      const auto& r = s.As<ast::ReturnStmt>();
      if (r.value) {
        try {
          return_value_ = EvalScalar(*r.value);
        } catch (SqlError& e) {
          ReportOrRethrow(e, s.line);
        }
      }
      // The routine returns even if its value could not be computed and the error was merely
      // reported.
      return Flow::kReturn;
    }
    case ast::StmtKind::kTryCatch: {
      const auto& t = s.As<ast::TryCatchStmt>();
      try {
        // The counter drops back while the exception unwinds, before the handler below runs. An
        // error raised in the CATCH body is therefore not treated as being inside this TRY.
        ScopedIncrement in_try(try_depth_);
        return ExecList(t.try_body);
      } catch (SqlError& e) {
        // A name resolved when the statement compiles is not caught at its own level.
        if (e.compile_time()) throw;
        e.set_line_if_unset(s.line);
        if (e.procedure().empty()) e.set_procedure(module_);  // ERROR_PROCEDURE()
        s_.error = e.number();
        // The innermost caught error is on top, where a THROW without arguments finds it. The
        // scope exit removes it on every way out, so after a nested CATCH the outer error is on
        // top again.
        s_.catch_stack.push_back(e);
        ScopeExit leave_catch([this] { s_.catch_stack.pop_back(); });
        return ExecList(t.catch_body);
      }
    }
    case ast::StmtKind::kEmpty:
    case ast::StmtKind::kLabel:
      return Flow::kNormal;
    case ast::StmtKind::kGoto:
      // Only the label is noted here. The flow value takes control out to a statement list that
      // can look for it.
      goto_label_ = s.As<ast::GotoStmt>().label;
      return Flow::kGoto;
    default:
      break;
  }
  try {
    Flow f = ExecSimple(s);
    s_.error = 0;
    return f;
  } catch (SqlError& e) {
    if (s.kind() == ast::StmtKind::kRaiserror) {
      // RAISERROR does not honour SET XACT_ABORT.
      e.set_line_if_unset(s.line);
      if (PropagatesAll() || e.aborts_batch()) throw;
      Report(e);
      return Flow::kNormal;
    }
    ReportOrRethrow(e, s.line);
    return Flow::kNormal;
  } catch (const StorageError& e) {
    // A storage failure is turned into an SQL error and thrown, not reported here, so it ends the
    // batch unless an enclosing TRY catches it.
    SqlError err = errors::Internal(e.what());
    err.set_line(s.line);
    throw err;
  }
}

Interpreter::Flow Interpreter::ExecSimple(const ast::Stmt& s) {
  // The implicit transaction must be open before the statement's Atomic call, which then finds it
  // and takes a savepoint instead of committing on its own.
  if (s_.options.Has(SessionOptions::kImplicitTransactions) && s_.trancount == 0 &&
      StartsImplicitTransaction(s)) {
    BeginTransaction("");
  }
  switch (s.kind()) {
    case ast::StmtKind::kSelect: {
      const bool writes = SelectWrites(*s.As<ast::SelectStmt>().query);
      Atomic(writes ? WriteAccess(s) : Access::kRead, [&] { Plan(s).Run(ctx_); });
      break;
    }
    case ast::StmtKind::kInsert:
      // INSERT ... EXEC and EXEC are given the interpreter and are not wrapped in Atomic here,
      // because they run further statements that need their own handling.
      if (s.As<ast::InsertStmt>().exec) {
        ExecInsertExec(*this, s.As<ast::InsertStmt>());
        break;
      }
      Atomic(WriteAccess(s), [&] { Plan(s).Run(ctx_); });
      break;
    case ast::StmtKind::kUpdate:
    case ast::StmtKind::kDelete:
    case ast::StmtKind::kMerge:
      Atomic(WriteAccess(s), [&] { Plan(s).Run(ctx_); });
      break;
    case ast::StmtKind::kCreateTable:
      Atomic(WriteAccess(s), [&] { ExecCreateTable(ctx_, vars_, s.As<ast::CreateTableStmt>()); });
      break;
    case ast::StmtKind::kAlterTable:
      Atomic(Access::kWrite, [&] { ExecAlterTable(ctx_, vars_, s.As<ast::AlterTableStmt>()); });
      break;
    case ast::StmtKind::kCreateIndex:
      Atomic(Access::kWrite, [&] { ExecCreateIndex(ctx_, s.As<ast::CreateIndexStmt>()); });
      break;
    case ast::StmtKind::kDropIndex:
      Atomic(Access::kWrite, [&] { ExecDropIndex(ctx_, s.As<ast::DropIndexStmt>()); });
      break;
    case ast::StmtKind::kTruncate:
      Atomic(WriteAccess(s), [&] { ExecTruncate(ctx_, s.As<ast::TruncateStmt>()); });
      break;
    case ast::StmtKind::kCreateFunction:
    case ast::StmtKind::kCreateProcedure:
    case ast::StmtKind::kCreateView:
    case ast::StmtKind::kCreateTrigger:
      Atomic(Access::kWrite, [&] { ExecCreateModule(ctx_, s); });
      break;
    case ast::StmtKind::kExec:
      ExecExecute(*this, s.As<ast::ExecStmt>());
      break;
    case ast::StmtKind::kDrop: {
      const auto& d = s.As<ast::DropStmt>();
      // Logins and databases are dropped outside Atomic, which covers only the current database.
      if (d.object == ast::ObjectKind::kLogin) {
        ExecDropLogin(ctx_, d);
      } else if (d.object == ast::ObjectKind::kDatabase) {
        ExecDropDatabase(ctx_, d);
      } else {
        Atomic(WriteAccess(s), [&] { ExecDrop(ctx_, d); });
      }
      break;
    }
    case ast::StmtKind::kCreateDatabase:
      ExecCreateDatabase(ctx_, s.As<ast::CreateDatabaseStmt>());
      break;
    case ast::StmtKind::kUse:
      s_.hooks->UseDatabase(s.As<ast::UseStmt>().database);
      break;
    case ast::StmtKind::kDeclare:
      ExecDeclare(s.As<ast::DeclareStmt>());
      break;
    case ast::StmtKind::kSetVariable:
      ExecSetVariable(s.As<ast::SetVariableStmt>());
      break;
    case ast::StmtKind::kSetOption:
      ExecSetOption(s.As<ast::SetOptionStmt>());
      break;
    case ast::StmtKind::kTransaction:
      ExecTransaction(s.As<ast::TransactionStmt>());
      break;
    case ast::StmtKind::kPrint:
      ExecPrint(s.As<ast::PrintStmt>());
      break;
    case ast::StmtKind::kRaiserror:
      ExecRaiserror(s.As<ast::RaiserrorStmt>());
      break;
    case ast::StmtKind::kThrow:
      ExecThrow(s.As<ast::ThrowStmt>());
      break;
    case ast::StmtKind::kBackup:
      ExecBackup(*this, s.As<ast::BackupStmt>());
      break;
    case ast::StmtKind::kRestore:
      ExecRestore(*this, s.As<ast::RestoreStmt>());
      break;
    case ast::StmtKind::kCreateLogin:
      ExecCreateLogin(*this, s.As<ast::CreateLoginStmt>());
      break;
    case ast::StmtKind::kDeclareCursor:
      ExecDeclareCursor(s.As<ast::DeclareCursorStmt>());
      break;
    case ast::StmtKind::kCursorOp:
      ExecCursorOp(s.As<ast::CursorOpStmt>());
      break;
    case ast::StmtKind::kFetch:
      ExecFetch(s.As<ast::FetchStmt>());
      break;
    default:
      throw errors::NotSupported("this statement");
  }
  return Flow::kNormal;
}

namespace {

// Whether an expression is made of literals and local variables alone, joined by operators: its
// value reads nothing of the database (no table, no function, no @@ variable), so it needs no
// transaction. EXEC's arguments, SET @i += 1 and WHILE @i < @n are such expressions.
bool ReadsNoData(const ast::Expr& e) {
  const ast::Expr* at = &e;
  // A left-deep run (a + b + c ...) is walked in a loop, not a frame per term.
  while (at->kind() == ast::ExprKind::kBinary) {
    const auto& b = at->As<ast::BinaryExpr>();
    if (!ReadsNoData(*b.right)) return false;
    at = b.left.get();
  }
  switch (at->kind()) {
    case ast::ExprKind::kLiteral:
      return at->As<ast::Literal>().type != ast::Literal::Type::kDefault;
    case ast::ExprKind::kVariable:
      return !at->As<ast::VariableRef>().name.starts_with("@@");
    case ast::ExprKind::kUnary:
      return ReadsNoData(*at->As<ast::UnaryExpr>().operand);
    default:
      return false;
  }
}

}  // namespace

bool Interpreter::EvalCondition(const ast::Expr& e) {
  std::optional<bool> t;
  if (ReadsNoData(e)) {
    ctx_.epoch = NextEpoch();
    t = Bound(e).Test(ctx_);
  } else {
    Atomic(Access::kRead, [&] { t = Bound(e).Test(ctx_); });
  }
  // An unknown result, as from a comparison with NULL, counts as false.
  return t && *t;
}

Value Interpreter::EvalScalar(const ast::Expr& e) {
  if (ReadsNoData(e)) {
    // Even without a transaction the evaluation gets its own number, since Atomic, which otherwise
    // assigns one, is bypassed.
    ctx_.epoch = NextEpoch();
    return Bound(e).Eval(ctx_);
  }
  Value v;
  Atomic(Access::kRead, [&] { v = Bound(e).Eval(ctx_); });
  return v;
}

void Interpreter::ExecDeclare(const ast::DeclareStmt& s) {
  for (const auto& d : s.vars) {
    if (d.is_cursor) {
      vars_.cursors.try_emplace(CollationKey(d.name));
      continue;
    }
    if (d.is_table) {
      // Declared once, however often its DECLARE runs (in a loop, say).
      if (vars_.FindTable(d.name)) continue;
      if (vars_.Find(d.name) >= 0) throw errors::VariableAlreadyDeclared(d.name);
      Atomic(ctx_.catalog().temporary() ? Access::kTemporary : Access::kWrite, [&] {
        // The right side is evaluated first, so when creating the table fails no entry is left in
        // the map.
        vars_.tables[CollationKey(d.name)] =
            CreateTableOf(ctx_, vars_, d.name, d.table_columns, d.table_constraints);
      });
      continue;
    }
    int idx = vars_.Find(d.name);
    if (idx < 0) {
      // Declared at run time only when the batch was not predeclared (a dynamic fragment).
      std::optional<SqlType> t = SqlType::FromName(d.type.name, d.type.args);
      if (!t) throw errors::TypeNotFound(d.type.name);
      idx = vars_.Declare(d.name, *t);
    }
    // Without an initial value a DECLARE that runs again, as in a loop, leaves the variable as it
    // is. With one, the value is computed and assigned each time.
    if (d.init) {
      Value v = EvalScalar(*d.init);
      Variable& var = vars_.vars[static_cast<size_t>(idx)];
      var.value = ConvertValue(v, var.type);
    }
  }
}

void Interpreter::ExecSetVariable(const ast::SetVariableStmt& s) {
  // A name registered as a cursor variable goes to the cursor code even when the parser did not
  // mark the statement as a cursor assignment.
  if (s.cursor || vars_.cursors.count(CollationKey(s.name))) {
    ExecSetCursor(s);
    return;
  }
  int idx = vars_.Find(s.name);
  if (idx < 0) throw errors::MustDeclareScalarVariable(s.name);
  Value v = EvalScalar(*s.value);
  Variable& var = vars_.vars[static_cast<size_t>(idx)];
  // A compound assignment combines the old value with the new one: with @i = 7, SET @i %= 4 gives
  // 3. The result is then converted to the variable's own type, as in a plain SET.
  if (s.compound) {
    ArithOp op = ArithOp::kAdd;
    switch (*s.compound) {
      case ast::BinaryOp::kSub:
        op = ArithOp::kSub;
        break;
      case ast::BinaryOp::kMul:
        op = ArithOp::kMul;
        break;
      case ast::BinaryOp::kDiv:
        op = ArithOp::kDiv;
        break;
      case ast::BinaryOp::kMod:
        op = ArithOp::kMod;
        break;
      case ast::BinaryOp::kBitAnd:
        op = ArithOp::kBitAnd;
        break;
      case ast::BinaryOp::kBitOr:
        op = ArithOp::kBitOr;
        break;
      case ast::BinaryOp::kBitXor:
        op = ArithOp::kBitXor;
        break;
      default:
        break;
    }
    v = Arithmetic(op, var.value, v);
  }
  var.value = ConvertValue(v, var.type);
  s_.rowcount = 1;
}

void Interpreter::ExecTransaction(const ast::TransactionStmt& s) {
  SqliteFile& file = ctx_.file();
  s_.rowcount = 0;  // BEGIN, COMMIT, ROLLBACK and SAVE TRANSACTION reset @@ROWCOUNT
  switch (s.op) {
    case ast::TransactionOp::kBegin:
      BeginTransaction(s.name);
      break;
    case ast::TransactionOp::kCommit:
      if (s_.trancount == 0) throw errors::CommitWithoutBegin();
      if (s_.doomed) throw errors::UncommittableTransaction();
      // Only the COMMIT matching the outermost BEGIN writes to the file and tells the client. The
      // inner ones just lower the count.
      if (s_.trancount == 1) {
        file.Commit();
        s_.EndTransaction();
        savepoints_.clear();
        CloseCursorsAtTransactionEnd();
        s_.sink->Transaction(ResultSink::TransactionChange::kCommitted);
      } else {
        --s_.trancount;
      }
      break;
    case ast::TransactionOp::kSave:
      if (s_.trancount == 0) {
        throw errors::SaveWithoutTransaction();
      }
      // The savepoint's name in the file ends in its index in savepoints_, so the first is sp_0.
      // The name the user chose is kept only in the vector, which allows the same name to be used
      // twice.
      file.Savepoint("sp_" + CollationKey(s.name).substr(0, 0) +
                     std::to_string(savepoints_.size()));
      savepoints_.push_back(CollationKey(s.name));
      break;
    case ast::TransactionOp::kRollback: {
      if (mode_ == Mode::kTrigger) {
        // A trigger runs in the middle of a statement, so it only sets a flag and throws. Atomic
        // sees the flag, undoes the statement and then rolls back the whole transaction.
        s_.rollback_in_trigger = true;
        throw errors::TransactionEndedInTrigger();
      }
      if (s_.trancount == 0) throw errors::RollbackWithoutBegin();
      if (!s.name.empty()) {
        std::string key = CollationKey(s.name);
        // The search runs from the newest to the oldest, so a repeated name means the latest one:
        // with a, b, a saved, ROLLBACK a goes back to index 2.
        for (size_t i = savepoints_.size(); i-- > 0;) {
          if (savepoints_[i] != key) continue;
          if (s_.doomed) throw errors::UncommittableTransaction();
          TableVariablesKept kept(s_);
          file.Exec("ROLLBACK TO sp_" + std::to_string(i));
          // Later savepoints are gone, but the one rolled back to stays and can be used again. The
          // transaction remains open with its count unchanged.
          savepoints_.resize(i + 1);
          ctx_.catalog().Reload();
          kept.Restore();
          return;
        }
        // Only the outermost transaction's own name rolls all of it back.
        if (CollationKey(s_.transaction_name) != key) throw errors::NoSuchSavepoint(s.name);
      }
      RollbackTransaction();
      break;
    }
  }
}

void Interpreter::ExecPrint(const ast::PrintStmt& s) {
  s_.sink->Print(PrintText(EvalScalar(*s.value)), s.line, module_);
  s_.rowcount = 0;
}

namespace {

// RAISERROR's printf-style message: %s, %d, %i, %u, %x, %%, with optional width/flags ignored.
std::string FormatRaiserror(const std::string& fmt, const std::vector<Value>& args) {
  std::string out;
  size_t arg = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // A percent sign that ends the text starts no directive and is copied as it stands.
    if (c != '%' || i + 1 >= fmt.size()) {
      out.push_back(c);
      continue;
    }
    size_t j = i + 1;
    if (fmt[j] == '%') {
      out.push_back('%');
      i = j;
      continue;
    }
    // Flags, width and size letters are skipped up to the conversion letter, so %5d prints 7 as
    // "7" without padding, and %I64d is read as %d.
    while (j < fmt.size() && std::string("-+ #0123456789.*lhI").find(fmt[j]) != std::string::npos)
      ++j;
    if (j >= fmt.size()) break;
    char conv = fmt[j];
    // Stays in place when the argument is NULL or when there are fewer arguments than directives.
    // For example, "%s of %d" with only 'a' gives "a of (null)".
    std::string text = "(null)";
    if (arg < args.size() && !args[arg].is_null()) {
      const Value& v = args[arg];
      if (conv == 's') {
        text = PrintText(v);
      } else {
        text = std::to_string(ConvertValue(v, SqlType::BigInt()).int_value());
      }
    }
    ++arg;
    out += text;
    i = j;
  }
  return out;
}

}  // namespace

void Interpreter::ExecRaiserror(const ast::RaiserrorStmt& s) {
  std::vector<Value> vals;
  // The list holds message, severity and state in the first three places, and the values for the
  // message's directives from the fourth on.
  for (const auto& a : s.args) vals.push_back(EvalScalar(*a));
  if (vals.size() < 3) throw errors::NotSupported("RAISERROR without severity and state");
  int severity = static_cast<int>(ConvertValue(vals[1], SqlType::Int()).int_value());
  int state = static_cast<int>(ConvertValue(vals[2], SqlType::Int()).int_value());
  SqlError e =
      vals[0].type().IsCharacter()
          ? errors::RaisedMessage(
                severity, state,
                FormatRaiserror(vals[0].str(), std::vector<Value>(vals.begin() + 3, vals.end())))
          : errors::RaisedWithoutMessage(
                static_cast<int>(ConvertValue(vals[0], SqlType::Int()).int_value()), severity,
                state);
  // A severity up to 10 is information, not an error: it is sent as a message and neither reaches
  // a CATCH block nor counts as reported.
  if (severity <= 10) {
    e.set_line(s.line);
    e.set_procedure(module_);
    s_.sink->Info(e);
    return;
  }
  if (mode_ == Mode::kTrigger && try_depth_ == 0) {
    // RAISERROR does not stop a trigger: the error is reported and the trigger goes on.
    e.set_line(s.line);
    Report(e);
    return;
  }
  throw e;
}

void Interpreter::ExecThrow(const ast::ThrowStmt& s) {
  if (s.args.empty()) {
    if (s_.catch_stack.empty()) {
      throw errors::RethrowOutsideCatch();
    }
    // Throws a copy of the error the innermost CATCH is handling, with its number, line and
    // procedure as they were.
    throw s_.catch_stack.back();
  }
  std::vector<Value> vals;
  for (const auto& a : s.args) vals.push_back(EvalScalar(*a));
  int number = static_cast<int>(ConvertValue(vals.at(0), SqlType::Int()).int_value());
  std::string message = PrintText(vals.at(1));
  int state = static_cast<int>(ConvertValue(vals.at(2), SqlType::Int()).int_value());
  throw errors::Thrown(number, state, message);
}

}  // namespace engine
