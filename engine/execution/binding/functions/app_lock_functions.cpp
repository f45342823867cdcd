// APPLOCK_TEST and APPLOCK_MODE: the session's application locks on the current database
// (engine/storage/app_locks.h), read without taking any.
#include "engine/execution/binding/functions/function_registry.h"

namespace engine {

namespace {

// The arguments' texts, or nullopt when one is NULL or the session has no application locks.
std::optional<std::vector<std::string>> Texts(Context& ctx, const FunctionExpr& f) {
  std::vector<Value> args = builtin::Args(ctx, f);
  if (builtin::AnyNull(args) || !ctx.session->app_locks) return std::nullopt;
  std::vector<std::string> out;
  for (const Value& v : args) out.push_back(builtin::Text(v));
  return out;
}

// APPLOCK_TEST(principal, resource, mode, owner): 1 when the lock could be granted now, else 0.
Value AppLockTest(Context& ctx, const FunctionExpr& f) {
  std::optional<std::vector<std::string>> a = Texts(ctx, f);
  std::optional<AppLockMode> mode = a ? ParseAppLockMode((*a)[2]) : std::nullopt;
  if (!mode || !ParseAppLockOwner((*a)[3])) return Value::Null(f.type);
  std::string key = AppLocks::Key(ctx.db().name, (*a)[0], (*a)[1]);
  return Value::Integer(TypeId::kSmallInt, ctx.session->app_locks->CanGrant(key, *mode) ? 1 : 0);
}

// APPLOCK_MODE(principal, resource, owner): the mode the owner holds, NoLock when none.
Value AppLockModeOf(Context& ctx, const FunctionExpr& f) {
  std::optional<std::vector<std::string>> a = Texts(ctx, f);
  std::optional<AppLockOwner> owner = a ? ParseAppLockOwner((*a)[2]) : std::nullopt;
  if (!owner) return Value::Null(f.type);
  std::string key = AppLocks::Key(ctx.db().name, (*a)[0], (*a)[1]);
  return Value::NVarChar(ctx.session->app_locks->HeldMode(key, *owner));
}

SqlType NVarChar32(const BoundArgs&) {
  return SqlType::NVarChar(32);
}

constexpr BuiltinFunction kFunctions[] = {
    {"APPLOCK_TEST", 4, 4, builtin::SmallInt, AppLockTest},
    {"APPLOCK_MODE", 3, 3, NVarChar32, AppLockModeOf},
};

}  // namespace

std::span<const BuiltinFunction> AppLockFunctions() {
  return kFunctions;
}

}  // namespace engine
