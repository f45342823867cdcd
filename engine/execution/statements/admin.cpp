// CREATE / DROP DATABASE, BACKUP DATABASE, RESTORE (DATABASE, HEADERONLY, VERIFYONLY,
// FILELISTONLY) and CREATE / DROP LOGIN: statements on the server rather than on the current
// database. Each is handed to the server through the session's hooks, which write files of their
// own; none runs inside the statement savepoint.
#include "engine/common/ascii.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"

namespace engine {

namespace {

// CREATE and DROP DATABASE cannot run inside a user transaction (226).
void RefuseDatabaseChangeInTransaction(const Context& ctx, const std::string& statement) {
  if (ctx.session->trancount > 0) {
    throw errors::NotAllowedInTransaction(statement);
  }
}

// Neither can BACKUP or RESTORE (3021, then 3013 naming the statement).
void RefuseBackupOrRestoreInTransaction(const Context& ctx, const std::string& statement) {
  if (ctx.session->trancount > 0) {
    throw errors::BackupOrRestoreInTransaction(statement);
  }
}

ServerHooks::RestoreKind HookKind(ast::RestoreKind k) {
  switch (k) {
    case ast::RestoreKind::kDatabase:
      break;
    case ast::RestoreKind::kHeaderOnly:
      return ServerHooks::RestoreKind::kHeaderOnly;
    case ast::RestoreKind::kVerifyOnly:
      return ServerHooks::RestoreKind::kVerifyOnly;
    case ast::RestoreKind::kFileListOnly:
      return ServerHooks::RestoreKind::kFileListOnly;
  }
  return ServerHooks::RestoreKind::kDatabase;
}

}  // namespace

void ExecCreateDatabase(Context& ctx, const ast::CreateDatabaseStmt& s) {
  RefuseDatabaseChangeInTransaction(ctx, "CREATE DATABASE");
  ctx.session->hooks->CreateDatabase(s.name);
}

void ExecDropDatabase(Context& ctx, const ast::DropStmt& s) {
  RefuseDatabaseChangeInTransaction(ctx, "DROP DATABASE");
  ServerHooks& hooks = *ctx.session->hooks;
  for (const auto& n : s.names) {
    if (s.if_exists) {
      bool exists = false;
      for (const auto& db : hooks.ListDatabases()) exists |= CompareText(db.name, n.name) == 0;
      if (!exists) continue;
    }
    hooks.DropDatabase(n.name);
  }
}

void ExecBackup(Interpreter& caller, const ast::BackupStmt& s) {
  RefuseBackupOrRestoreInTransaction(caller.ctx(), "BACKUP DATABASE");
  caller.ctx().session->hooks->Backup(s.database, PrintText(caller.Evaluate(*s.disk)));
}

void ExecRestore(Interpreter& caller, const ast::RestoreStmt& s) {
  RefuseBackupOrRestoreInTransaction(caller.ctx(), "RESTORE DATABASE");
  bool replace = false;
  for (const auto& o : s.options) replace |= UpperAscii(o) == "REPLACE";
  caller.ctx().session->hooks->Restore(HookKind(s.restore), s.database,
                                       PrintText(caller.Evaluate(*s.disk)), replace);
}

void ExecCreateLogin(Interpreter& caller, const ast::CreateLoginStmt& s) {
  if (s.from_windows) throw errors::NotSupported("Windows logins");
  std::string password = s.password ? PrintText(caller.Evaluate(*s.password)) : "";
  caller.ctx().session->hooks->CreateLogin(s.name, password);
}

void ExecDropLogin(Context& ctx, const ast::DropStmt& s) {
  for (const auto& n : s.names) ctx.session->hooks->DropLogin(n.name);
}

}  // namespace engine
