// sp_getapplock and sp_releaseapplock: application locks on the session's current database,
// held by the transaction or the session (engine/storage/app_locks.h). Both return their
// documented codes: 0 granted, 1 granted after waiting, -1 timed out, -999 a parameter or call
// error.
#include <array>

#include "engine/common/ascii.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/types/operations.h"

namespace engine {

namespace {

// Doubles as the code a handler returns itself and the one RunSystemProcedure is given for a call
// that throws.
constexpr int kParameterError = -999;

// Sends an informational message (level 10) and fails the call.
int Inform(SessionState& ss, const SqlError& e) {
  ss.sink->Message(e.message());
  return kParameterError;
}

// An omitted argument and an explicit NULL both come back as nullopt, so a caller's value_or
// default covers either case.
std::optional<std::string> Text(const std::optional<Value>& v) {
  if (!v || v->is_null()) return std::nullopt;
  return PrintText(*v);
}

// Acquiring and releasing both build their key here. The database is the one current at the call,
// so a release made after switching databases asks for a different key.
std::string ResourceKey(Interpreter& caller, const std::string& resource,
                        const std::string& principal) {
  return AppLocks::Key(caller.ctx().db().name, principal, resource);
}

int GetAppLock(Interpreter& caller, const ast::ExecStmt& s) {
  static constexpr std::array<std::string_view, 5> kNames = {"@Resource", "@LockMode", "@LockOwner",
                                                             "@LockTimeout", "@DbPrincipal"};
  // Values come back in the order of kNames, so a[3] is @LockTimeout; reordering the names means
  // renumbering the indexes below.
  std::vector<std::optional<Value>> a = BindProcedureArguments(caller, s, "sp_getapplock", kNames);
  SessionState& ss = *caller.ctx().session;
  std::optional<std::string> resource = Text(a[0]);
  std::optional<std::string> mode_text = Text(a[1]);
  if (!resource) throw errors::ParameterNotSupplied("sp_getapplock", "@Resource");
  if (!mode_text) throw errors::ParameterNotSupplied("sp_getapplock", "@LockMode");
  std::optional<AppLockMode> mode = ParseAppLockMode(*mode_text);
  std::string owner_text = Text(a[2]).value_or("Transaction");
  std::optional<AppLockOwner> owner = ParseAppLockOwner(owner_text);
  // The owner is checked before the mode: a call with both unrecognized reports only @LockOwner.
  if (!owner) return Inform(ss, errors::AppLockOptionNotRecognized(owner_text, "@LockOwner"));
  if (!mode) return Inform(ss, errors::AppLockOptionNotRecognized(*mode_text, "@LockMode"));
  int timeout = ss.options.lock_timeout;
  // An explicit 0 replaces the session's lock_timeout; only an omitted or NULL argument keeps it.
  if (a[3] && !a[3]->is_null()) {
    timeout = static_cast<int>(ConvertValue(*a[3], SqlType::Int()).int_value());
  }
  // Tested after the parameters, so a bad option still gets its message; this exit sends none.
  if (!ss.app_locks) return kParameterError;
  // Transaction is also the default owner, so a call without @LockOwner outside a transaction ends
  // here with -999.
  if (*owner == AppLockOwner::kTransaction && ss.trancount == 0) {
    return Inform(ss, errors::AppLockWithoutTransaction());
  }
  std::string key = ResourceKey(caller, *resource, Text(a[4]).value_or("public"));
  return ss.app_locks->Acquire(key, *mode, *owner, timeout);
}

int ReleaseAppLock(Interpreter& caller, const ast::ExecStmt& s) {
  static constexpr std::array<std::string_view, 3> kNames = {"@Resource", "@LockOwner",
                                                             "@DbPrincipal"};
  std::vector<std::optional<Value>> a =
      BindProcedureArguments(caller, s, "sp_releaseapplock", kNames);
  SessionState& ss = *caller.ctx().session;
  std::optional<std::string> resource = Text(a[0]);
  if (!resource) throw errors::ParameterNotSupplied("sp_releaseapplock", "@Resource");
  // The default matches sp_getapplock's. A lock taken with @LockOwner = 'Session' needs the same
  // argument here, or the release is tried for the transaction.
  std::string owner_text = Text(a[1]).value_or("Transaction");
  std::optional<AppLockOwner> owner = ParseAppLockOwner(owner_text);
  if (!owner) return Inform(ss, errors::AppLockOptionNotRecognized(owner_text, "@LockOwner"));
  std::string principal = Text(a[2]).value_or("public");
  if (!ss.app_locks) return kParameterError;
  if (!ss.app_locks->Release(ResourceKey(caller, *resource, principal), *owner)) {
    // Thrown rather than sent through Inform, so -999 comes from RunSystemProcedure.
    throw errors::AppLockNotHeld(principal, *resource);
  }
  return 0;
}

}  // namespace

// nullopt means the name is neither procedure and nothing ran; otherwise the value is the
// procedure's return code.
std::optional<int> ExecAppLockProcedure(Interpreter& caller, const ast::ExecStmt& s) {
  int (*run)(Interpreter&, const ast::ExecStmt&) = nullptr;
  if (CompareText(s.procedure.name, "sp_getapplock") == 0) run = GetAppLock;
  if (CompareText(s.procedure.name, "sp_releaseapplock") == 0) run = ReleaseAppLock;
  if (!run) return std::nullopt;
  // A refused call reports its error and returns -999; the batch goes on.
  return RunSystemProcedure(caller, s, run, kParameterError);
}

}  // namespace engine
