// Interpreter: runs a parsed batch statement by statement — control flow, variables,
// transactions — and hands each data or schema statement to its executor, each statement atomic.
//
// Error handling follows SQL Server: an error that ends a statement is reported and the batch goes
// on with the next statement; an error that aborts the batch (conversion failures, unknown names)
// ends the batch; inside TRY the CATCH block receives it.
#pragma once

#include <functional>

#include "engine/execution/binder.h"
#include "engine/parser/ast.h"

namespace engine {

class Interpreter {
 public:
  explicit Interpreter(SessionState& session);

  // Declares a variable holding a parameter's value before the batch runs (a client's bound
  // parameter: the value never becomes part of the statement text).
  void DeclareParameter(const std::string& name, const Value& value);

  // Runs the batch; reports results and errors to the session's sink. Returns false when any error
  // was reported.
  bool RunBatch(const ast::Batch& batch);

 private:
  enum class Flow { kNormal, kBreak, kContinue, kReturn };

  Flow Exec(const ast::Stmt& s);
  Flow ExecList(const std::vector<ast::StmtPtr>& list);
  Flow ExecSimple(const ast::Stmt& s);
  // Runs fn as one atomic statement: all of its changes, or none.
  void Atomic(const std::function<void()>& fn);
  void Report(const SqlError& e);
  bool EvalCondition(const ast::Expr& e);
  Value EvalScalar(const ast::Expr& e);

  void ExecDeclare(const ast::DeclareStmt& s);
  void ExecSetVariable(const ast::SetVariableStmt& s);
  void ExecTransaction(const ast::TransactionStmt& s);
  void ExecPrint(const ast::PrintStmt& s);

  SessionState& s_;
  VariableTable vars_;
  Context ctx_;
  int try_depth_ = 0;
  bool any_error_ = false;
};

// Statement executors (one file each). Each runs inside Interpreter::Atomic.
void ExecSelect(Context& ctx, VariableTable& vars, const ast::SelectStmt& s);
void ExecInsert(Context& ctx, VariableTable& vars, const ast::InsertStmt& s);
void ExecUpdate(Context& ctx, VariableTable& vars, const ast::UpdateStmt& s);
void ExecDelete(Context& ctx, VariableTable& vars, const ast::DeleteStmt& s);
void ExecCreateTable(Context& ctx, VariableTable& vars, const ast::CreateTableStmt& s);
void ExecAlterTable(Context& ctx, VariableTable& vars, const ast::AlterTableStmt& s);
void ExecCreateIndex(Context& ctx, const ast::CreateIndexStmt& s);
void ExecDropIndex(Context& ctx, const ast::DropIndexStmt& s);
void ExecDrop(Context& ctx, const ast::DropStmt& s);
void ExecTruncate(Context& ctx, const ast::TruncateStmt& s);

// Access files: the statements their SQL has, and its errors.
void CheckAccessStatement(const ast::Batch& batch);

// The message 3621 follows these errors, as SQL Server sends it.
bool EndsWithStatementTerminated(int number);

}  // namespace engine
