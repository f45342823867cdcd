#include "engine/execution/statements/ddl_common.h"

#include <cstdio>
#include <set>

#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/statements/dml_common.h"

namespace engine {

std::string GeneratedConstraintName(const std::string& prefix, const TableDef& t,
                                    const std::string& column, int object_id) {
  std::string name = prefix + "__" + CharSubstr(t.name, 0, 8) + "__";
  if (!column.empty()) name += CharSubstr(column, 0, 5) + "__";
  char hex[17];
  uint64_t h = 1469598103934665603ULL ^ static_cast<uint64_t>(object_id);
  for (char c : t.name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  std::snprintf(hex, sizeof hex, "%016llX", static_cast<unsigned long long>(h));
  return name + hex;
}

void CheckNameFree(Context& ctx, const std::string& name) {
  const ObjectInfo* o = ctx.catalog().FindObject(name);
  if (!o) return;
  if (IsTemporaryName(name) && !IsGlobalTemporaryName(name) && o->type == ObjectType::kTable) {
    const auto& levels = ctx.session->temporary_levels;
    auto level = levels.find(o->object_id);
    if (level != levels.end() && level->second < ctx.session->nest_level) return;
  }
  throw errors::ObjectAlreadyExists(name);
}

void NoteTemporaryTable(Context& ctx, const TableDef& def) {
  if (IsGlobalTemporaryName(def.name)) {
    // It outlives the procedure that created it: it ends with the session.
    ctx.session->global_temporary_tables[def.object_id] = def.name;
  } else if (IsTemporaryName(def.name)) {
    ctx.session->temporary_levels[def.object_id] = ctx.session->nest_level;
  }
}

std::string DefaultText(const ast::Expr& e) {
  std::string text = e.ToString();
  if (e.kind() == ast::ExprKind::kLiteral &&
      e.As<ast::Literal>().type == ast::Literal::Type::kNumber) {
    return "((" + text + "))";
  }
  return "(" + text + ")";
}

namespace {

SqlError WithConstraintFailure(SqlError e, bool for_constraint) {
  if (!for_constraint) return e;
  SqlError outer = errors::CouldNotCreateConstraint();
  outer.add_preceding(std::move(e));
  return outer;
}

}  // namespace

void AddIndex(Context& ctx, TableDef* def, IndexDef ix, bool for_constraint) {
  for (const auto& k : ix.keys) {
    int pos = def->ColumnPosById(k.column_id);
    const SqlType& t = def->columns[static_cast<size_t>(pos)].type;
    if (t.IsLob() || ((t.IsCharacter() || t.IsBinary()) && t.length == SqlType::kMax)) {
      throw WithConstraintFailure(
          errors::IndexColumnTypeInvalid(def->columns[static_cast<size_t>(pos)].name, def->name),
          for_constraint);
    }
  }
  if (ix.clustered) {
    for (const auto& other : def->indexes) {
      if (other.clustered) {
        throw WithConstraintFailure(errors::SecondClusteredIndex(def->name, other.name),
                                    for_constraint);
      }
    }
    ix.index_id = 1;
  } else {
    int next = 2;
    for (const auto& other : def->indexes) next = std::max(next, other.index_id + 1);
    ix.index_id = next;
  }
  if (ix.unique) {
    // Existing rows must not repeat the key (NULLs count as equal).
    std::vector<int> positions;
    for (const auto& k : ix.keys) positions.push_back(def->ColumnPosById(k.column_id));
    RowReader reader(ctx.file(), *def);
    reader.OpenScan();
    std::vector<std::vector<Value>> rows;
    int64_t rowid;
    std::vector<Value> row;
    std::unordered_map<std::string, int> seen;
    while (reader.Next(&rowid, &row)) {
      std::string key;
      std::vector<Value> kv;
      for (int p : positions) {
        kv.push_back(row[static_cast<size_t>(p)]);
        AppendGroupKey(kv.back(), &key);
      }
      if (!seen.emplace(key, 1).second) {
        SqlError e = errors::DuplicateKeyOnCreateIndex(SchemaTableName(*def), ix.name, KeyText(kv));
        throw WithConstraintFailure(std::move(e), for_constraint);
      }
    }
  }
  def->indexes.push_back(ix);
  CreateStorageIndex(ctx.file(), *def, def->indexes.back());
}

namespace {

std::vector<int> ResolveColumns(TableDef* def, const std::vector<ast::IndexColumn>& cols,
                                std::vector<IndexKey>* keys) {
  std::vector<int> ids;
  for (const auto& c : cols) {
    int pos = def->ColumnPos(c.name);
    if (pos < 0) {
      SqlError e = errors::CouldNotCreateConstraint();
      e.add_preceding(errors::ColumnNotInTable(c.name));
      throw e;
    }
    int id = def->columns[static_cast<size_t>(pos)].column_id;
    ids.push_back(id);
    if (keys) keys->push_back({id, c.descending});
  }
  return ids;
}

void AddKeyConstraint(Context& ctx, TableDef* def, const ast::ConstraintDef& c,
                      const std::string& column) {
  bool pk = c.kind == ast::ConstraintKind::kPrimaryKey;
  std::vector<ast::IndexColumn> cols = c.columns;
  if (cols.empty()) cols.push_back({column, false});
  IndexDef ix;
  ResolveColumns(def, cols, &ix.keys);
  if (pk) {
    if (def->PrimaryKey()) {
      SqlError e = errors::CouldNotCreateConstraint();
      e.add_preceding(errors::TableAlreadyHasPrimaryKey(def->name));
      throw e;
    }
    for (const auto& k : ix.keys) {
      if (def->columns[static_cast<size_t>(def->ColumnPosById(k.column_id))].nullable) {
        SqlError e = errors::CouldNotCreateConstraint();
        e.add_preceding(errors::PrimaryKeyOnNullable(def->name));
        throw e;
      }
    }
  }
  int id = ctx.catalog().NewObjectIdFor(def->object_id);
  std::string name = c.name;
  if (name.empty()) {
    name = GeneratedConstraintName(pk ? "PK" : "UQ", *def, "", id);
  } else if (ctx.catalog().FindObject(name)) {
    SqlError e = errors::CouldNotCreateConstraint();
    e.add_preceding(errors::ObjectAlreadyExists(name));
    throw e;
  }
  ix.name = name;
  ix.unique = true;
  ix.primary_key = pk;
  ix.unique_constraint = !pk;
  bool any_clustered = false;
  for (const auto& other : def->indexes) any_clustered |= other.clustered;
  ix.clustered = c.clustered.value_or(pk && !any_clustered);
  ix.constraint_object_id = id;
  AddIndex(ctx, def, std::move(ix), true);
}

// 1785 when the new foreign key would let one DELETE (or UPDATE) reach a table by two paths of
// cascading actions, or come back to a table it started from: every foreign key whose action for
// that event is not NO ACTION is an edge from the referenced table to the referencing one, and
// the edges must form a forest.
template <class Fail>
void CheckCascadePaths(Context& ctx, const TableDef& def, const ForeignKeyDef& fk, Fail fail) {
  for (bool on_delete : {true, false}) {
    auto cascades = [&](const ForeignKeyDef& f) {
      return (on_delete ? f.on_delete : f.on_update) != FkAction::kNoAction;
    };
    if (!cascades(fk)) continue;
    std::vector<std::pair<int, int>> edges;  // (referenced table, referencing table)
    for (const auto& [id, t] : ctx.catalog().tables()) {
      if (id == def.object_id) continue;  // `def` holds the table as it is being changed
      for (const auto& f : t.foreign_keys)
        if (cascades(f)) edges.emplace_back(f.ref_table_id, id);
    }
    for (const auto& f : def.foreign_keys)
      if (cascades(f)) edges.emplace_back(f.ref_table_id, def.object_id);
    edges.emplace_back(fk.ref_table_id, def.object_id);
    // From each table, every table must be reached by one path only, and never itself again.
    bool bad = false;
    for (size_t e = 0; e < edges.size() && !bad; ++e) {
      const int start = edges[e].first;
      std::set<int> reached;
      std::vector<int> pending{start};
      while (!pending.empty() && !bad) {
        const int from = pending.back();
        pending.pop_back();
        for (const auto& [p, c] : edges) {
          if (p != from) continue;
          if (c == start || !reached.insert(c).second) {
            bad = true;
            break;
          }
          pending.push_back(c);
        }
      }
    }
    if (bad) throw fail(errors::ForeignKeyCascadePaths(fk.name, def.name));
  }
}

void AddForeignKey(Context& ctx, TableDef* def, const ast::ConstraintDef& c,
                   const std::string& column, bool check_existing) {
  std::vector<ast::IndexColumn> cols = c.columns;
  if (cols.empty()) cols.push_back({column, false});
  ForeignKeyDef fk;
  fk.columns = ResolveColumns(def, cols, nullptr);
  int id = ctx.catalog().NewObjectIdFor(def->object_id);
  fk.object_id = id;
  fk.name = c.name.empty() ? GeneratedConstraintName("FK", *def, cols[0].name, id) : c.name;
  auto fail = [&](SqlError inner) {
    SqlError e = errors::CouldNotCreateConstraint();
    e.add_preceding(std::move(inner));
    return e;
  };
  if (!c.name.empty() && ctx.catalog().FindObject(c.name)) {
    throw fail(errors::ObjectAlreadyExists(c.name));
  }
  const TableDef* parent = CompareText(c.ref_table.name, def->name) == 0
                               ? def
                               : ctx.catalog().FindTable(c.ref_table.name);
  if (!parent) {
    throw fail(errors::ForeignKeyRefTableInvalid(fk.name, c.ref_table.name));
  }
  fk.ref_table_id = parent->object_id;
  if (c.ref_columns.empty()) {
    const IndexDef* pk = parent->PrimaryKey();
    if (!pk) throw fail(errors::NoCandidateKey(parent->name, fk.name));
    for (const auto& k : pk->keys) fk.ref_columns.push_back(k.column_id);
  } else {
    for (const auto& rc : c.ref_columns) {
      int pos = parent->ColumnPos(rc);
      if (pos < 0) throw fail(errors::ForeignKeyRefColumnMissing(rc, fk.name));
      fk.ref_columns.push_back(parent->columns[static_cast<size_t>(pos)].column_id);
    }
  }
  if (fk.ref_columns.size() != fk.columns.size()) {
    throw fail(errors::ForeignKeyColumnCountMismatch(fk.name));
  }
  // The referenced columns must be exactly the key of a primary key or unique index.
  bool candidate = false;
  for (const auto& ix : parent->indexes) {
    if (!ix.unique || ix.keys.size() != fk.ref_columns.size()) continue;
    bool all = true;
    for (const auto& k : ix.keys) {
      bool has = false;
      for (int rc : fk.ref_columns) has |= rc == k.column_id;
      all &= has;
    }
    candidate |= all;
  }
  if (!candidate) throw fail(errors::NoCandidateKey(parent->name, fk.name));
  for (size_t i = 0; i < fk.columns.size(); ++i) {
    const ColumnDef& cc = def->columns[static_cast<size_t>(def->ColumnPosById(fk.columns[i]))];
    const ColumnDef& pc =
        parent->columns[static_cast<size_t>(parent->ColumnPosById(fk.ref_columns[i]))];
    bool same = cc.type.id == pc.type.id || (cc.type.IsCharacter() && pc.type.IsCharacter() &&
                                             cc.type.IsUnicode() == pc.type.IsUnicode());
    if (!same) throw fail(errors::ForeignKeyTypeMismatch(cc.name, pc.name, fk.name));
  }
  switch (c.on_delete) {
    case ast::ReferentialAction::kCascade:
      fk.on_delete = FkAction::kCascade;
      break;
    case ast::ReferentialAction::kSetNull:
      fk.on_delete = FkAction::kSetNull;
      break;
    case ast::ReferentialAction::kSetDefault:
      fk.on_delete = FkAction::kSetDefault;
      break;
    case ast::ReferentialAction::kNoAction:
      break;
  }
  switch (c.on_update) {
    case ast::ReferentialAction::kCascade:
      fk.on_update = FkAction::kCascade;
      break;
    case ast::ReferentialAction::kSetNull:
      fk.on_update = FkAction::kSetNull;
      break;
    case ast::ReferentialAction::kSetDefault:
      fk.on_update = FkAction::kSetDefault;
      break;
    case ast::ReferentialAction::kNoAction:
      break;
  }
  fk.not_trusted = !check_existing;
  CheckCascadePaths(ctx, *def, fk, fail);
  def->foreign_keys.push_back(fk);
  if (check_existing) VerifyExistingRows(ctx, *def, def->foreign_keys.back());
}

}  // namespace

void VerifyExistingRows(Context& ctx, const TableDef& def, const ForeignKeyDef& fk) {
  RowReader reader(ctx.file(), def);
  reader.OpenScan();
  int64_t rowid;
  std::vector<Value> row;
  while (reader.Next(&rowid, &row)) CheckOneForeignKey(ctx, def, fk, row, "ALTER TABLE");
}

void VerifyExistingRows(Context& ctx, const TableDef& def, const CheckDef& ck) {
  RowReader reader(ctx.file(), def);
  reader.OpenScan();
  int64_t rowid;
  std::vector<Value> row;
  while (reader.Next(&rowid, &row)) CheckOneCheck(ctx, def, ck, row, "ALTER TABLE");
}

void AddConstraint(Context& ctx, Binder& binder, TableDef* def, const ast::ConstraintDef& c,
                   const std::string& column, bool check_existing) {
  (void)binder;
  switch (c.kind) {
    case ast::ConstraintKind::kPrimaryKey:
    case ast::ConstraintKind::kUnique:
      AddKeyConstraint(ctx, def, c, column);
      break;
    case ast::ConstraintKind::kForeignKey:
      AddForeignKey(ctx, def, c, column, check_existing);
      break;
    case ast::ConstraintKind::kDefault: {
      std::string col = c.for_column.empty() ? column : c.for_column;
      int pos = def->ColumnPos(col);
      if (pos < 0) throw errors::InvalidColumnName(col);
      ColumnDef& cd = def->columns[static_cast<size_t>(pos)];
      if (cd.default_object_id) {
        SqlError e = errors::CouldNotCreateConstraint();
        e.add_preceding(errors::ColumnAlreadyHasDefault());
        throw e;
      }
      int id = ctx.catalog().NewObjectIdFor(def->object_id);
      std::string name = c.name.empty() ? GeneratedConstraintName("DF", *def, cd.name, id) : c.name;
      if (!c.name.empty()) CheckNameFree(ctx, name);
      cd.default_object_id = id;
      cd.default_name = name;
      cd.default_sql = DefaultText(*c.expr);
      break;
    }
    case ast::ConstraintKind::kCheck: {
      CheckDef ck;
      ck.object_id = ctx.catalog().NewObjectIdFor(def->object_id);
      ck.name = c.name.empty() ? GeneratedConstraintName("CK", *def, column, ck.object_id) : c.name;
      if (!c.name.empty()) CheckNameFree(ctx, ck.name);
      ck.sql = "(" + c.expr->ToString() + ")";
      if (!column.empty())
        ck.column_id = def->columns[static_cast<size_t>(def->ColumnPos(column))].column_id;
      ck.not_trusted = !check_existing;
      def->checks.push_back(std::move(ck));
      if (check_existing) VerifyExistingRows(ctx, *def, def->checks.back());
      break;
    }
  }
}

}  // namespace engine
