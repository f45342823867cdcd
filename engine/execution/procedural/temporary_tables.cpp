#include "engine/execution/procedural/temporary_tables.h"

#include "engine/catalog/table_storage.h"

namespace engine {

namespace {

Catalog* TemporaryCatalog(SessionState& s) {
  return s.db ? s.db->temp_catalog.get() : nullptr;
}

}  // namespace

void DropTemporaryTables(SessionState& s, const std::vector<int>& ids) {
  Catalog* temp = TemporaryCatalog(s);
  if (!temp || ids.empty()) return;
  SqliteFile& f = *s.db->file;
  const bool own = !f.in_transaction();
  try {
    if (own) f.Begin();
    for (int id : ids) {
      if (temp->TableById(id)) temp->DropTable(id);
    }
    if (own) f.Commit();
  } catch (const StorageError&) {
    if (own && f.in_transaction()) f.Rollback();
    temp->Reload();
  }
}

TemporaryTableScope::TemporaryTableScope(SessionState& s) : s_(s) {
  if (Catalog* temp = TemporaryCatalog(s_)) {
    for (const auto& [id, def] : temp->tables()) before_.insert(id);
  }
}

TemporaryTableScope::~TemporaryTableScope() {
  Catalog* temp = TemporaryCatalog(s_);
  if (!temp) return;
  std::vector<int> created;
  for (const auto& [id, def] : temp->tables()) {
    if (!before_.count(id)) created.push_back(id);
  }
  DropTemporaryTables(s_, created);
}

TableVariablesKept::TableVariablesKept(SessionState& s) : s_(s) {
  Catalog* temp = TemporaryCatalog(s_);
  if (!temp) return;
  SqliteFile& f = *s_.db->file;
  try {
    for (const auto& [id, def] : temp->tables()) {
      if (!IsTableVariableName(def.name)) continue;
      Saved saved{def, {}};
      RowReader reader(f, def);
      reader.OpenScan();
      int64_t rowid = 0;
      std::vector<Value> row;
      while (reader.Next(&rowid, &row)) saved.rows.push_back(row);
      reader.Close();
      saved_.push_back(std::move(saved));
    }
  } catch (const StorageError&) {
    // The rollback goes ahead all the same; the variables keep what it leaves them.
    saved_.clear();
  }
}

void TableVariablesKept::Restore() {
  Catalog* temp = TemporaryCatalog(s_);
  if (!temp || saved_.empty()) return;
  SqliteFile& f = *s_.db->file;
  const bool own = !f.in_transaction();
  if (own) f.Begin();
  try {
    for (auto& saved : saved_) {
      if (temp->TableById(saved.def.object_id)) {
        TruncateStorage(f, saved.def);
      } else {
        temp->CreateTable(saved.def, s_.Now());
      }
      for (const auto& row : saved.rows) InsertRow(f, saved.def, row);
    }
    // Identity values handed out stay taken.
    temp->KeepIdentityHigh();
    if (own) f.Commit();
  } catch (...) {
    if (own && f.in_transaction()) f.Rollback();
    throw;
  }
}

}  // namespace engine
