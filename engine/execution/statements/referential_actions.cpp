#include "engine/execution/statements/referential_actions.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

#include "engine/catalog/table_storage.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/triggers.h"

namespace engine {

namespace {

// The values of the referenced columns in a row of the referenced table, in the foreign key's
// order.
std::vector<Value> ReferencedKey(const TableDef& parent, const ForeignKeyDef& fk,
                                 const std::vector<Value>& row) {
  std::vector<Value> key;
  for (int id : fk.ref_columns) key.push_back(row[static_cast<size_t>(parent.ColumnPosById(id))]);
  return key;
}

bool HasNull(const std::vector<Value>& key) {
  for (const Value& v : key)
    if (v.is_null()) return true;
  return false;
}

bool SameKey(const std::vector<Value>& a, const std::vector<Value>& b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].is_null() || b[i].is_null()) return a[i].is_null() && b[i].is_null();
    std::optional<int> c = Compare(a[i], b[i]);
    if (!c || *c != 0) return false;
  }
  return true;
}

// Rows of `t` whose `columns` (ids) hold `key` (converted to the columns' types).
std::vector<std::pair<int64_t, std::vector<Value>>> RowsWithKey(Context& ctx, const TableDef& t,
                                                                const std::vector<int>& columns,
                                                                const std::vector<Value>& key,
                                                                bool ids_only) {
  std::vector<int> positions;
  std::vector<Value> keys;
  for (size_t i = 0; i < columns.size(); ++i) {
    int pos = t.ColumnPosById(columns[i]);
    positions.push_back(pos);
    keys.push_back(ConvertValue(key[i], t.columns[static_cast<size_t>(pos)].type));
  }
  std::unique_ptr<RowReader> reader =
      ids_only ? std::make_unique<RowReader>(ctx.file(), t, RowReader::RowIdsOnly{})
               : std::make_unique<RowReader>(ctx.file(), t);
  reader->OpenSeek(positions, keys, false);
  std::vector<std::pair<int64_t, std::vector<Value>>> out;
  int64_t rowid;
  std::vector<Value> row;
  while (reader->Next(&rowid, &row)) out.emplace_back(rowid, row);
  return out;
}

const ForeignKeyDef* FindForeignKey(const TableDef& t, int object_id) {
  for (const auto& fk : t.foreign_keys)
    if (fk.object_id == object_id) return &fk;
  return nullptr;
}

}  // namespace

void ReferentialActions::RowsDeleted(const TableDef& t,
                                     const std::vector<std::vector<Value>>& rows) {
  for (const auto& [cid, child] : ctx_.catalog().tables()) {
    for (const auto& fk : child.foreign_keys) {
      if (fk.ref_table_id != t.object_id || !fk.enabled) continue;
      std::vector<std::vector<Value>> keys;
      for (const auto& row : rows) {
        std::vector<Value> key = ReferencedKey(t, fk, row);
        if (!HasNull(key)) keys.push_back(std::move(key));
      }
      if (!keys.empty()) Apply(child, fk, keys, nullptr);
    }
  }
}

void ReferentialActions::RowsUpdated(const TableDef& t, const std::vector<RowChange>& changes) {
  for (const auto& [cid, child] : ctx_.catalog().tables()) {
    for (const auto& fk : child.foreign_keys) {
      if (fk.ref_table_id != t.object_id || !fk.enabled) continue;
      std::vector<std::vector<Value>> old_keys, new_keys;
      for (const auto& ch : changes) {
        std::vector<Value> old_key = ReferencedKey(t, fk, ch.old_row);
        std::vector<Value> new_key = ReferencedKey(t, fk, ch.new_row);
        if (HasNull(old_key) || SameKey(old_key, new_key)) continue;
        old_keys.push_back(std::move(old_key));
        new_keys.push_back(std::move(new_key));
      }
      if (!old_keys.empty()) Apply(child, fk, old_keys, &new_keys);
    }
  }
}

void ReferentialActions::Apply(const TableDef& child, const ForeignKeyDef& fk,
                               const std::vector<std::vector<Value>>& old_keys,
                               const std::vector<std::vector<Value>>* new_keys) {
  const FkAction action = new_keys ? fk.on_update : fk.on_delete;
  if (action == FkAction::kNoAction) {
    for (const auto& key : old_keys) gone_.push_back({child.object_id, fk.object_id, key});
    return;
  }
  // The referencing rows of every key are found before any changes: one key's new value may be
  // another's old one.
  std::vector<std::pair<int64_t, std::vector<Value>>> deleted;
  std::vector<RowChange> changes;
  std::unordered_set<int64_t> seen;
  for (size_t i = 0; i < old_keys.size(); ++i) {
    for (auto& [rowid, row] : RowsWithKey(ctx_, child, fk.columns, old_keys[i], false)) {
      if (!seen.insert(rowid).second) continue;
      if (action == FkAction::kCascade && !new_keys) {
        deleted.emplace_back(rowid, std::move(row));
        continue;
      }
      RowChange ch{rowid, row, row};
      for (size_t j = 0; j < fk.columns.size(); ++j) {
        size_t pos = static_cast<size_t>(child.ColumnPosById(fk.columns[j]));
        const ColumnDef& c = child.columns[pos];
        switch (action) {
          case FkAction::kCascade:
            ch.new_row[pos] = CoerceForColumn((*new_keys)[i][j], c);
            break;
          case FkAction::kSetNull:
            ch.new_row[pos] = Value::Null(c.type);
            break;
          case FkAction::kSetDefault:
            ch.new_row[pos] = EvalColumnDefault(ctx_, c);
            break;
          case FkAction::kNoAction:
            break;
        }
      }
      changes.push_back(std::move(ch));
    }
  }
  if (!deleted.empty()) {
    std::vector<std::vector<Value>> rows;
    for (auto& [rowid, row] : deleted) {
      DeleteRow(ctx_.file(), child, rowid);
      rows.push_back(std::move(row));
    }
    changed_.push_back({child.object_id, ast::TriggerEvent::kDelete, {}, rows});
    RowsDeleted(child, rows);
  }
  if (!changes.empty()) {
    for (const auto& ch : changes) {
      CheckNotNull(ctx_, child, ch.new_row, "UPDATE");
      CheckChecks(ctx_, child, ch.new_row, verb_);
    }
    StoreUpdatedRows(ctx_, child, changes);
    Changed c{child.object_id, ast::TriggerEvent::kUpdate, {}, {}};
    for (const auto& ch : changes) {
      to_verify_.emplace_back(child.object_id, ch.new_row);
      c.inserted.push_back(ch.new_row);
      c.deleted.push_back(ch.old_row);
    }
    changed_.push_back(std::move(c));
    RowsUpdated(child, changes);
  }
}

void ReferentialActions::Verify() {
  Catalog& cat = ctx_.catalog();
  for (const KeyGone& g : gone_) {
    const TableDef* child = cat.TableById(g.child_id);
    const ForeignKeyDef* fk = child ? FindForeignKey(*child, g.fk_object_id) : nullptr;
    const TableDef* parent = fk ? cat.TableById(fk->ref_table_id) : nullptr;
    if (!parent) continue;
    // The key is still there when another row took it (UPDATE may move keys around).
    if (!RowsWithKey(ctx_, *parent, fk->ref_columns, g.key, true).empty()) continue;
    if (!RowsWithKey(ctx_, *child, fk->columns, g.key, true).empty()) {
      throw errors::ReferenceConflict(
          verb_, fk->name, cat.database_name(), SchemaTableName(*child),
          child->columns[static_cast<size_t>(child->ColumnPosById(fk->columns[0]))].name);
    }
  }
  for (const auto& [table_id, row] : to_verify_) {
    if (const TableDef* t = cat.TableById(table_id)) CheckForeignKeys(ctx_, *t, row, verb_);
  }
}

void ReferentialActions::FireTriggers() {
  const int64_t rowcount = ctx_.session->rowcount;
  for (auto it = changed_.rbegin(); it != changed_.rend(); ++it) {
    const TableDef* t = ctx_.catalog().TableById(it->table_id);
    if (!t || !HasTriggers(ctx_, *t, it->event)) continue;
    const auto n = static_cast<int64_t>(std::max(it->inserted.size(), it->deleted.size()));
    engine::FireTriggers(ctx_, *t, it->event, it->inserted, it->deleted, n);
  }
  ctx_.session->rowcount = rowcount;
}

}  // namespace engine
