// DROP TABLE / VIEW / FUNCTION / PROCEDURE / TRIGGER, and TRUNCATE TABLE.
#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"

namespace engine {

namespace {

const char* KindWord(ast::ObjectKind k) {
  switch (k) {
    case ast::ObjectKind::kTable:
      return "table";
    case ast::ObjectKind::kView:
      return "view";
    case ast::ObjectKind::kFunction:
      return "function";
    case ast::ObjectKind::kProcedure:
      return "procedure";
    case ast::ObjectKind::kTrigger:
      return "trigger";
    case ast::ObjectKind::kDatabase:
      return "database";
    case ast::ObjectKind::kLogin:
      return "login";
  }
  return "object";
}

bool KindMatches(ast::ObjectKind k, ObjectType t) {
  switch (k) {
    case ast::ObjectKind::kTable:
      return t == ObjectType::kTable;
    case ast::ObjectKind::kView:
      return t == ObjectType::kView;
    case ast::ObjectKind::kFunction:
      return t == ObjectType::kScalarFunction;
    case ast::ObjectKind::kProcedure:
      return t == ObjectType::kProcedure;
    case ast::ObjectKind::kTrigger:
      return t == ObjectType::kTrigger;
    default:
      return false;
  }
}

const TableDef* ReferencedBy(Context& ctx, const TableDef& t, std::string* fk_name) {
  for (const auto& [id, other] : ctx.catalog().tables()) {
    if (id == t.object_id) continue;
    for (const auto& fk : other.foreign_keys) {
      if (fk.ref_table_id == t.object_id) {
        *fk_name = fk.name;
        return &other;
      }
    }
  }
  return nullptr;
}

}  // namespace

void ExecDrop(Context& ctx, const ast::DropStmt& s) {
  if (s.object == ast::ObjectKind::kLogin) throw errors::NotSupported("DROP LOGIN");
  for (const auto& n : s.names) {
    bool schema_ok = n.schema.empty() || CompareText(n.schema, "dbo") == 0;
    const ObjectInfo* o = schema_ok ? ctx.catalog().FindObject(n.name) : nullptr;
    if (!o || !KindMatches(s.object, o->type)) {
      if (s.if_exists) continue;
      throw errors::CannotDrop(KindWord(s.object), n.name);
    }
    if (o->type == ObjectType::kTable) {
      const TableDef* t = ctx.catalog().TableById(o->object_id);
      std::string fk;
      if (t && ReferencedBy(ctx, *t, &fk)) throw errors::DropTableReferenced(t->name);
      ctx.catalog().DropTable(o->object_id);
    } else {
      // A view's INSTEAD OF triggers go with it.
      const int id = o->object_id;
      std::vector<int> triggers;
      for (const auto& [tid, other] : ctx.catalog().objects()) {
        if (other.type == ObjectType::kTrigger && other.parent_id == id) triggers.push_back(tid);
      }
      for (int tid : triggers) ctx.catalog().DropObject(tid);
      ctx.catalog().DropObject(id);
    }
  }
}

void ExecTruncate(Context& ctx, const ast::TruncateStmt& s) {
  const TableDef* t = ctx.catalog().FindTable(s.table.name);
  if (!t) {
    throw errors::CannotFindTableToTruncate(s.table.name);
  }
  std::string fk;
  if (ReferencedBy(ctx, *t, &fk)) throw errors::TruncateReferenced(t->name);
  TruncateStorage(ctx.file(), *t);
  ctx.catalog().ResetIdentity(t->object_id);
}

}  // namespace engine
