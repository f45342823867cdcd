// INSERT [INTO] t [(columns)] EXEC procedure ... | EXEC ('...') | EXEC sp_executesql ...: the EXEC
// runs first, its result sets caught instead of sent to the client; then their rows go into the
// table as one INSERT (each row's values matching the columns inserted: 213 otherwise). The EXEC's
// messages and errors reach the client as they would without the INSERT.
#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"

namespace engine {

namespace {

// Keeps the rows of every result set; hands the rest to the session's own sink.
class CaughtResults : public ResultSink {
 public:
  explicit CaughtResults(ResultSink& outer) : outer_(outer) {}
  void BeginResultSet(const std::vector<ColumnInfo>& /*columns*/) override {}
  void Row(const std::vector<Value>& row) override { rows.push_back(row); }
  void EndResultSet() override {}
  // The client hears of the INSERT's rows, not of the statements that produced them.
  void RowsAffected(int64_t /*n*/) override {}
  void Message(const std::string& text) override { outer_.Message(text); }
  void Info(const SqlError& info) override { outer_.Info(info); }
  void Transaction(TransactionChange change) override { outer_.Transaction(change); }
  void Error(const SqlError& e) override { outer_.Error(e); }

  std::vector<std::vector<Value>> rows;

 private:
  ResultSink& outer_;
};

}  // namespace

void ExecInsertExec(Interpreter& caller, const ast::InsertStmt& s) {
  Context& ctx = caller.ctx();
  SessionState& ss = *ctx.session;
  if (ss.insert_exec_depth > 0) throw errors::InsertExecNested();
  // The target is bound before anything runs: an unknown table or column runs no EXEC.
  caller.Atomic(Interpreter::Access::kRead, [&] { PrepareInsert(ctx, caller.vars(), s); });
  CaughtResults caught(*ss.sink);
  {
    ScopedValue<ResultSink*> to(ss.sink, &caught);
    ScopedIncrement nested(ss.insert_exec_depth);
    ExecExecute(caller, s.exec->As<ast::ExecStmt>());
  }
  caller.Atomic(caller.WriteAccess(s), [&] {
    std::unique_ptr<Prepared> insert = PrepareInsert(ctx, caller.vars(), s);
    RunInsertExecRows(*insert, ctx, caught.rows);
  });
}

}  // namespace engine
