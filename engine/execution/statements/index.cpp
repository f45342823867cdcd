// CREATE INDEX and DROP INDEX.
#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/statements/ddl_common.h"

namespace engine {

void ExecCreateIndex(Context& ctx, const ast::CreateIndexStmt& s) {
  const TableDef* t = ctx.catalog().FindTable(s.table.name);
  if (!t) {
    throw errors::CannotFindObjectToIndex(s.table.name);
  }
  TableDef def = *t;
  if (def.FindIndex(s.name)) throw errors::IndexAlreadyExists(s.name, def.name);
  IndexDef ix;
  ix.name = s.name;
  ix.unique = s.unique;
  ix.clustered = s.clustered.value_or(false);
  for (const auto& c : s.columns) {
    int pos = def.ColumnPos(c.name);
    if (pos < 0) throw errors::ColumnNotInTable(c.name);
    ix.keys.push_back({def.columns[static_cast<size_t>(pos)].column_id, c.descending});
  }
  for (const auto& name : s.include) {
    int pos = def.ColumnPos(name);
    if (pos < 0) throw errors::ColumnNotInTable(name);
    int id = def.columns[static_cast<size_t>(pos)].column_id;
    for (const auto& k : ix.keys) {
      if (k.column_id == id) {
        throw errors::DuplicateColumnInIndex(name);
      }
    }
    ix.included.push_back(id);
  }
  AddIndex(ctx, &def, std::move(ix), false);
  ctx.catalog().SaveTable(def, ctx.session->Now());
}

void ExecDropIndex(Context& ctx, const ast::DropIndexStmt& s) {
  for (const auto& target : s.targets) {
    const TableDef* t = ctx.catalog().FindTable(target.table.name);
    std::string label = target.table.name + "." + target.index;
    if (!t) throw errors::CannotDropIndex(label);
    TableDef def = *t;
    for (size_t i = 0; i < def.indexes.size(); ++i) {
      const IndexDef& ix = def.indexes[i];
      if (CompareText(ix.name, target.index) != 0) continue;
      if (ix.constraint_object_id) {
        throw errors::ExplicitDropOfConstraintIndex(label, ix.primary_key);
      }
      DropStorageIndex(ctx.file(), def, ix);
      def.indexes.erase(def.indexes.begin() + static_cast<long>(i));
      ctx.catalog().SaveTable(def, ctx.session->Now());
      label.clear();
      break;
    }
    if (!label.empty()) throw errors::CannotDropIndex(label);
  }
}

}  // namespace engine
