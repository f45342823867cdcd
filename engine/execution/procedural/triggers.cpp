#include "engine/execution/procedural/triggers.h"

#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"

namespace engine {

namespace {

constexpr int kMaxNesting = 32;

std::vector<const ObjectInfo*> TriggersOf(Context& ctx, const TableDef& t,
                                          ast::TriggerEvent event) {
  std::vector<const ObjectInfo*> out;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kTrigger || o.parent_id != t.object_id) continue;
    ModuleEntry& m = ctx.db().Module(o);
    const auto& tr = m.batch->statements.at(0)->As<ast::CreateTriggerStmt>();
    for (auto e : tr.events) {
      if (e == event) {
        out.push_back(&o);
        break;
      }
    }
  }
  return out;
}

}  // namespace

bool HasTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event) {
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type == ObjectType::kTrigger && o.parent_id == t.object_id) {
      return !TriggersOf(ctx, t, event).empty();
    }
  }
  return false;
}

void FireTriggers(Context& ctx, const TableDef& t, ast::TriggerEvent event,
                  const std::vector<std::vector<Value>>& inserted,
                  const std::vector<std::vector<Value>>& deleted, int64_t rowcount) {
  std::vector<int> ids;
  for (const ObjectInfo* o : TriggersOf(ctx, t, event)) ids.push_back(o->object_id);
  SessionState& s = *ctx.session;
  for (int id : ids) {
    const ObjectInfo* o = ctx.catalog().ObjectById(id);
    if (!o) continue;
    if (s.nest_level >= kMaxNesting) {
      throw errors::NestingLevelExceeded();
    }
    ModuleEntry& m = ctx.db().Module(*o);
    std::shared_ptr<ast::Batch> batch = m.batch;  // keeps the tree alive while it runs
    const auto& tr = batch->statements.at(0)->As<ast::CreateTriggerStmt>();
    TriggerRows rows{&t, &inserted, &deleted};
    std::string name = o->name;
    // A trigger always runs inside a transaction: the statement's own, when no other is open.
    bool implicit = s.trancount == 0;
    if (implicit) s.trancount = 1;
    try {
      ScopedIncrement nesting(s.nest_level);
      ScopeExit end_implicit([&] {
        if (implicit) s.EndTransaction();
      });
      Interpreter interp(s, Interpreter::Mode::kTrigger);
      interp.EnterModule(*o);
      interp.ctx().trigger = &rows;
      s.rowcount = rowcount;
      interp.Predeclare(tr.body);
      interp.RunBody(tr.body);
    } catch (SqlError& e) {
      if (e.procedure().empty()) e.set_procedure(name);
      throw;
    }
  }
  s.rowcount = rowcount;
}

}  // namespace engine
