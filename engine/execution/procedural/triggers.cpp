#include "engine/execution/procedural/triggers.h"

#include <algorithm>

#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"

namespace engine {

namespace {

constexpr int kMaxNesting = 32;

bool Fires(const ast::CreateTriggerStmt& tr, ast::TriggerEvent event) {
  return std::find(tr.events.begin(), tr.events.end(), event) != tr.events.end();
}

std::vector<const ObjectInfo*> TriggersOf(Context& ctx, int object_id, ast::TriggerEvent event,
                                          bool instead_of) {
  std::vector<const ObjectInfo*> out;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kTrigger || o.parent_id != object_id) continue;
    const auto& tr = TriggerDefinition(ctx, o);
    if (tr.instead_of == instead_of && Fires(tr, event)) out.push_back(&o);
  }
  return out;
}

// Runs one trigger's body over `rows`, with @@ROWCOUNT `rowcount` as it starts.
void RunTrigger(Context& ctx, const ObjectInfo& o, TriggerRows& rows, int64_t rowcount) {
  SessionState& s = *ctx.session;
  if (s.nest_level >= kMaxNesting) throw errors::NestingLevelExceeded();
  ModuleEntry& m = ctx.db().Module(o);
  std::shared_ptr<ast::Batch> batch = m.batch;  // keeps the tree alive while it runs
  const auto& tr = batch->statements.at(0)->As<ast::CreateTriggerStmt>();
  std::string name = o.name;
  // A trigger always runs inside a transaction: the statement's own, when no other is open.
  bool implicit = s.trancount == 0;
  if (implicit) s.trancount = 1;
  try {
    ScopedIncrement nesting(s.nest_level);
    ScopeExit end_implicit([&] {
      if (implicit) s.EndTransaction();
    });
    Interpreter interp(s, Interpreter::Mode::kTrigger);
    interp.EnterModule(o);
    interp.ctx().trigger = &rows;
    s.rowcount = rowcount;
    interp.Predeclare(tr.body);
    interp.RunBody(tr.body);
  } catch (SqlError& e) {
    if (e.procedure().empty()) e.set_procedure(name);
    throw;
  }
}

}  // namespace

const ast::CreateTriggerStmt& TriggerDefinition(Context& ctx, const ObjectInfo& trigger) {
  ModuleEntry& m = ctx.db().Module(trigger);
  return m.batch->statements.at(0)->As<ast::CreateTriggerStmt>();
}

bool HasTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event) {
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type == ObjectType::kTrigger && o.parent_id == t.object_id) {
      return !TriggersOf(ctx, t.object_id, event, false).empty();
    }
  }
  return false;
}

void FireTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event,
                  const std::vector<std::vector<Value>>& inserted,
                  const std::vector<std::vector<Value>>& deleted, int64_t rowcount,
                  const std::vector<bool>* updated) {
  std::vector<int> ids;
  for (const ObjectInfo* o : TriggersOf(ctx, t.object_id, event, false)) {
    ids.push_back(o->object_id);
  }
  for (int id : ids) {
    const ObjectInfo* o = ctx.catalog().ObjectById(id);
    if (!o) continue;
    TriggerRows rows{&t, &inserted, &deleted, {}};
    if (updated) {
      rows.updated = *updated;
    } else {
      rows.updated.assign(t.columns.size(), event != ast::TriggerEvent::kDelete);
    }
    RunTrigger(ctx, *o, rows, rowcount);
  }
  ctx.session->rowcount = rowcount;
}

const ObjectInfo* InsteadOfTrigger(Context& ctx, int object_id, ast::TriggerEvent event) {
  for (const ObjectInfo* o : TriggersOf(ctx, object_id, event, true)) {
    const auto& running = ctx.session->instead_of_running;
    if (std::find(running.begin(), running.end(), o->object_id) != running.end()) return nullptr;
    return o;
  }
  return nullptr;
}

void FireInsteadOf(Context& ctx, const ObjectInfo& trigger, const TableDef& shape,
                   const std::vector<std::vector<Value>>& inserted,
                   const std::vector<std::vector<Value>>& deleted, const std::vector<bool>& updated,
                   int64_t rowcount) {
  TriggerRows rows{&shape, &inserted, &deleted, updated};
  auto& running = ctx.session->instead_of_running;
  running.push_back(trigger.object_id);
  ScopeExit done([&running] { running.pop_back(); });
  RunTrigger(ctx, trigger, rows, rowcount);
  ctx.session->rowcount = rowcount;
}

}  // namespace engine
