#include "engine/execution/interpreter.h"

#include <chrono>

#include "engine/execution/exec_errors.h"
#include "engine/storage/sqlite_file.h"

namespace engine {

int64_t SessionState::Now() const {
  if (fixed_now) return *fixed_now;
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return DateTimeTicks(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec, ms);
}

bool EndsWithStatementTerminated(int number) {
  switch (number) {
    case 515:
    case 547:
    case 2601:
    case 2627:
    case 8152:
    case 1505:
    case 512:
    case 8134:
    case 8115:
    case 544:
      return true;
    default:
      return false;
  }
}

Interpreter::Interpreter(SessionState& session) : s_(session) {
  ctx_.session = &s_;
  ctx_.vars = &vars_.vars;
}

void Interpreter::Report(const SqlError& e) {
  any_error_ = true;
  s_.error = e.number();
  for (const auto& p : e.preceding()) s_.sink->Error(p);
  s_.sink->Error(e);
  if (EndsWithStatementTerminated(e.number())) {
    s_.sink->Message(errors::StatementTerminated().message());
  }
}

void Interpreter::DeclareParameter(const std::string& name, const Value& value) {
  SqlType t = value.type();
  if (t.id == TypeId::kNull) t = SqlType::NVarChar(4000);
  int idx = vars_.Find(name);
  if (idx < 0) idx = vars_.Declare(name, t);
  vars_.vars[static_cast<size_t>(idx)].value = value;
}

void CheckAccessStatement(const ast::Batch& batch) {
  std::vector<const ast::Stmt*> real;
  for (const auto& st : batch.statements) {
    if (st->kind() != ast::StmtKind::kEmpty) real.push_back(st.get());
  }
  if (real.size() > 1) {
    throw SqlError(3142, 16, 1, "Characters found after end of SQL statement.")
        .set_aborts_batch(true);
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
      if (real[0]->As<ast::DropStmt>().object == ast::ObjectKind::kTable) return;
      break;
    default:
      break;
  }
  throw SqlError(3129, 16, 1,
                 "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                 "'UPDATE'.")
      .set_aborts_batch(true);
}

bool Interpreter::RunBatch(const ast::Batch& batch) {
  try {
    if (s_.dialect == Dialect::kAccess) CheckAccessStatement(batch);
    ExecList(batch.statements);
  } catch (SqlError& e) {
    e.set_line_if_unset(1);
    Report(e);
  }
  return !any_error_;
}

Interpreter::Flow Interpreter::ExecList(const std::vector<ast::StmtPtr>& list) {
  for (const auto& st : list) {
    Flow f = Exec(*st);
    if (f != Flow::kNormal) return f;
  }
  return Flow::kNormal;
}

void Interpreter::Atomic(const std::function<void()>& fn) {
  SqliteFile& file = ctx_.file();
  Catalog& cat = ctx_.catalog();
  uint64_t version = cat.version();
  bool own = !file.in_transaction();
  try {
    if (own) {
      file.Begin();
    } else {
      file.Savepoint("stmt");
    }
  } catch (const StorageError& e) {
    throw errors::Internal(e.what());
  }
  try {
    fn();
    if (own) {
      file.Commit();
    } else {
      file.Release("stmt");
    }
  } catch (...) {
    try {
      if (own) {
        file.Rollback();
      } else {
        file.RollbackTo("stmt");
      }
      if (cat.version() != version) cat.Reload();
    } catch (const StorageError&) {
      // The original error is the one to report.
    }
    throw;
  }
}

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
        e.set_line_if_unset(s.line);
        if (try_depth_ > 0 || e.aborts_batch()) throw;
        Report(e);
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
          e.set_line_if_unset(s.line);
          if (try_depth_ > 0 || e.aborts_batch()) throw;
          Report(e);
          return Flow::kNormal;
        }
        if (!cond) break;
        Flow f = Exec(*w.body);
        if (f == Flow::kBreak) break;
        if (f == Flow::kReturn) return f;
      }
      return Flow::kNormal;
    }
    case ast::StmtKind::kBreak:
      return Flow::kBreak;
    case ast::StmtKind::kContinue:
      return Flow::kContinue;
    case ast::StmtKind::kReturn:
      return Flow::kReturn;
    case ast::StmtKind::kTryCatch: {
      const auto& t = s.As<ast::TryCatchStmt>();
      ++try_depth_;
      try {
        Flow f = ExecList(t.try_body);
        --try_depth_;
        return f;
      } catch (const SqlError& e) {
        --try_depth_;
        s_.error = e.number();
        return ExecList(t.catch_body);
      }
    }
    case ast::StmtKind::kEmpty:
      return Flow::kNormal;
    default:
      break;
  }
  try {
    return ExecSimple(s);
  } catch (SqlError& e) {
    e.set_line_if_unset(s.line);
    if (try_depth_ > 0 || e.aborts_batch()) throw;
    Report(e);
    return Flow::kNormal;
  } catch (const StorageError& e) {
    SqlError err = errors::Internal(e.what());
    err.set_line(s.line);
    throw err;
  }
}

Interpreter::Flow Interpreter::ExecSimple(const ast::Stmt& s) {
  s_.error = 0;
  switch (s.kind()) {
    case ast::StmtKind::kSelect:
      Atomic([&] { ExecSelect(ctx_, vars_, s.As<ast::SelectStmt>()); });
      break;
    case ast::StmtKind::kInsert:
      Atomic([&] { ExecInsert(ctx_, vars_, s.As<ast::InsertStmt>()); });
      break;
    case ast::StmtKind::kUpdate:
      Atomic([&] { ExecUpdate(ctx_, vars_, s.As<ast::UpdateStmt>()); });
      break;
    case ast::StmtKind::kDelete:
      Atomic([&] { ExecDelete(ctx_, vars_, s.As<ast::DeleteStmt>()); });
      break;
    case ast::StmtKind::kCreateTable:
      Atomic([&] { ExecCreateTable(ctx_, vars_, s.As<ast::CreateTableStmt>()); });
      break;
    case ast::StmtKind::kAlterTable:
      Atomic([&] { ExecAlterTable(ctx_, vars_, s.As<ast::AlterTableStmt>()); });
      break;
    case ast::StmtKind::kCreateIndex:
      Atomic([&] { ExecCreateIndex(ctx_, s.As<ast::CreateIndexStmt>()); });
      break;
    case ast::StmtKind::kDropIndex:
      Atomic([&] { ExecDropIndex(ctx_, s.As<ast::DropIndexStmt>()); });
      break;
    case ast::StmtKind::kTruncate:
      Atomic([&] { ExecTruncate(ctx_, s.As<ast::TruncateStmt>()); });
      break;
    case ast::StmtKind::kDrop: {
      const auto& d = s.As<ast::DropStmt>();
      if (d.object == ast::ObjectKind::kDatabase) {
        if (s_.trancount > 0) {
          throw SqlError(226, 16, 1,
                         "DROP DATABASE statement not allowed within multi-statement transaction.");
        }
        for (const auto& n : d.names) {
          if (d.if_exists) {
            bool exists = false;
            for (const auto& db : s_.hooks->ListDatabases())
              exists |= CompareText(db.name, n.name) == 0;
            if (!exists) continue;
          }
          s_.hooks->DropDatabase(n.name);
        }
      } else {
        Atomic([&] { ExecDrop(ctx_, d); });
      }
      break;
    }
    case ast::StmtKind::kCreateDatabase:
      if (s_.trancount > 0) {
        throw SqlError(226, 16, 1,
                       "CREATE DATABASE statement not allowed within multi-statement transaction.");
      }
      s_.hooks->CreateDatabase(s.As<ast::CreateDatabaseStmt>().name);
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
    case ast::StmtKind::kSetOption: {
      const auto& o = s.As<ast::SetOptionStmt>();
      for (const auto& name : o.options) {
        if (Upper(name) == "NOCOUNT") s_.nocount = Upper(o.value) == "ON";
      }
      break;
    }
    case ast::StmtKind::kTransaction:
      ExecTransaction(s.As<ast::TransactionStmt>());
      break;
    case ast::StmtKind::kPrint:
      ExecPrint(s.As<ast::PrintStmt>());
      break;
    default:
      throw errors::NotSupported("this statement");
  }
  return Flow::kNormal;
}

bool Interpreter::EvalCondition(const ast::Expr& e) {
  Binder b(ctx_, vars_);
  BoundExprPtr x = b.BindPredicate(e, nullptr);
  std::optional<bool> t;
  Atomic([&] { t = x->Test(ctx_); });
  return t && *t;
}

Value Interpreter::EvalScalar(const ast::Expr& e) {
  Binder b(ctx_, vars_);
  BoundExprPtr x = b.BindExpr(e, nullptr);
  Value v;
  Atomic([&] { v = x->Eval(ctx_); });
  return v;
}

void Interpreter::ExecDeclare(const ast::DeclareStmt& s) {
  for (const auto& d : s.vars) {
    if (d.is_cursor) throw errors::NotSupported("cursor variables");
    std::optional<SqlType> t = SqlType::FromName(d.type.name, d.type.args);
    if (!t) throw errors::TypeNotFound(d.type.name);
    int idx = vars_.Find(d.name);
    if (idx >= 0) throw errors::VariableAlreadyDeclared(d.name);
    idx = vars_.Declare(d.name, *t);
    if (d.init) {
      Value v = EvalScalar(*d.init);
      vars_.vars[static_cast<size_t>(idx)].value = ConvertValue(v, *t);
    }
  }
}

void Interpreter::ExecSetVariable(const ast::SetVariableStmt& s) {
  int idx = vars_.Find(s.name);
  if (idx < 0) throw errors::MustDeclareScalarVariable(s.name);
  Variable& var = vars_.vars[static_cast<size_t>(idx)];
  Value v = EvalScalar(*s.value);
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
  vars_.vars[static_cast<size_t>(idx)].value = ConvertValue(v, var.type);
}

void Interpreter::ExecTransaction(const ast::TransactionStmt& s) {
  SqliteFile& file = ctx_.file();
  switch (s.op) {
    case ast::TransactionOp::kBegin:
      if (s_.trancount == 0 && !file.in_transaction()) file.Begin();
      ++s_.trancount;
      break;
    case ast::TransactionOp::kCommit:
      if (s_.trancount == 0) throw errors::CommitWithoutBegin();
      if (--s_.trancount == 0) file.Commit();
      break;
    case ast::TransactionOp::kRollback: {
      if (s_.trancount == 0) throw errors::RollbackWithoutBegin();
      uint64_t v = ctx_.catalog().version();
      file.Rollback();
      s_.trancount = 0;
      (void)v;
      ctx_.catalog().Reload();
      break;
    }
    case ast::TransactionOp::kSave:
      break;
  }
}

void Interpreter::ExecPrint(const ast::PrintStmt& s) {
  Value v = EvalScalar(*s.value);
  std::string text;
  if (!v.is_null()) text = v.type().IsCharacter() ? v.str() : FormatAsText(v);
  s_.sink->Message(text);
}

}  // namespace engine
