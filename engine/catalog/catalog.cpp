/*
 * Keeps a database's schema objects in SQLite tables and mirrors them in ordered maps plus a name
 * index. Reload fills the mirror, turning each table's stored body into a TableDef through the
 * tab-separated text format defined here. A change first goes through Changed, which moves the
 * schema version that Refresh compares, then updates the rows and the mirror together. Calls about
 * temporary names or ids are mostly passed to an attached catalogue of the same class before this
 * one's own maps are touched. Identity numbering combines a stored row with a per-session high
 * mark that outlives Reload.
 */
#include "engine/catalog/catalog.h"

#include <charconv>

#include "engine/catalog/table_storage.h"
#include "engine/common/ascii.h"
#include "engine/types/operations.h"

namespace engine {

// Codes are two characters wide, one-letter ones padded with a space, so a comparison has to
// include the padding. A value outside the enum, such as an unknown number cast from a stored row,
// falls past the switch and gives an empty view.
std::string_view ObjectTypeCode(ObjectType t) {
  switch (t) {
    case ObjectType::kTable:
      return "U ";
    case ObjectType::kView:
      return "V ";
    case ObjectType::kScalarFunction:
      return "FN";
    case ObjectType::kProcedure:
      return "P ";
    case ObjectType::kTrigger:
      return "TR";
    case ObjectType::kPrimaryKey:
      return "PK";
    case ObjectType::kUniqueConstraint:
      return "UQ";
    case ObjectType::kForeignKey:
      return "F ";
    case ObjectType::kDefault:
      return "D ";
    case ObjectType::kCheck:
      return "C ";
  }
  return "";
}

std::string_view ObjectTypeDesc(ObjectType t) {
  switch (t) {
    case ObjectType::kTable:
      return "USER_TABLE";
    case ObjectType::kView:
      return "VIEW";
    case ObjectType::kScalarFunction:
      return "SQL_SCALAR_FUNCTION";
    case ObjectType::kProcedure:
      return "SQL_STORED_PROCEDURE";
    case ObjectType::kTrigger:
      return "SQL_TRIGGER";
    case ObjectType::kPrimaryKey:
      return "PRIMARY_KEY_CONSTRAINT";
    case ObjectType::kUniqueConstraint:
      return "UNIQUE_CONSTRAINT";
    case ObjectType::kForeignKey:
      return "FOREIGN_KEY_CONSTRAINT";
    case ObjectType::kDefault:
      return "DEFAULT_CONSTRAINT";
    case ObjectType::kCheck:
      return "CHECK_CONSTRAINT";
  }
  return "";
}

// ---- TableDef ---------------------------------------------------------------------------------

int TableDef::ColumnPos(std::string_view n) const {
  // Names whose first characters are ASCII and differ (letter case aside) differ: most columns
  // are passed over without the full comparison.
  const auto fold = [](unsigned char c) { return LowerAsciiChar(static_cast<char>(c)); };
  // 0x80 is the first non-ASCII byte, so an empty name switches the shortcut below off and leaves
  // the decision to CompareText.
  const unsigned char first = n.empty() ? 0x80 : static_cast<unsigned char>(n[0]);
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string& column = columns[i].name;
    if (first < 0x80 && !column.empty()) {
      const auto c = static_cast<unsigned char>(column[0]);
      // Skipping is allowed only when both first bytes are ASCII: looking for "Name", a column
      // "id" is passed over because 'n' and 'i' differ, while "NAME" goes on to CompareText.
      // Outside ASCII the collation may match different bytes, so those names get the full
      // comparison.
      if (c < 0x80 && fold(c) != fold(first)) continue;
    }
    if (CompareText(column, n) == 0) return static_cast<int>(i);
  }
  return -1;
}

int TableDef::ColumnPosById(int id) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].column_id == id) return static_cast<int>(i);
  }
  return -1;
}

// The result points into the `indexes` vector, so it holds only until that vector is changed or
// the definition is replaced.
const IndexDef* TableDef::FindIndex(std::string_view n) const {
  for (const auto& ix : indexes) {
    if (CompareText(ix.name, n) == 0) return &ix;
  }
  return nullptr;
}

const IndexDef* TableDef::PrimaryKey() const {
  for (const auto& ix : indexes) {
    if (ix.primary_key) return &ix;
  }
  return nullptr;
}

int TableDef::IdentityPos() const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].identity) return static_cast<int>(i);
  }
  return -1;
}

// ---- Serialisation ----------------------------------------------------------------------------

namespace {

// Writes the tab before the field, not after it, so a line starts with its bare tag and
// SplitFields puts the first value at position 1. Tabs and line breaks inside a value are escaped,
// which lets the reader cut on raw ones without looking at context; the backslash is escaped too,
// so the escapes themselves can be told apart.
void PutField(std::string* out, std::string_view s) {
  out->push_back('\t');
  for (char c : s) {
    switch (c) {
      case '\\':
        out->append("\\\\");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      default:
        out->push_back(c);
    }
  }
}

void PutInt(std::string* out, int64_t v) {
  PutField(out, std::to_string(v));
}

// Gives "3,7" for the ids 3 and 7, and an empty field for no ids, which SplitIds turns back into
// an empty list.
std::string JoinIds(const std::vector<int>& ids) {
  std::string s;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) s.push_back(',');
    s += std::to_string(ids[i]);
  }
  return s;
}

// Undoes PutField. The result starts with one empty field, so it has at least one element even for
// an empty line and callers may read element 0 unchecked. The line T, tab, 5, tab, ab gives "T",
// "5", "ab".
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      char n = line[++i];
      // A character after a backslash that is not t, n or r stands for itself, which is how a
      // doubled backslash becomes a single one. A lone backslash at the end of the line never gets
      // here and is kept as it is.
      fields.back().push_back(n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

// Never fails: from_chars leaves `v` untouched when there is no number or it overflows, so both
// give 0. Text after the digits is ignored.
int64_t ToInt(const std::string& s) {
  int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// An empty string gives no ids, and a trailing comma adds none, because the loop ends once `start`
// reaches the size. An empty piece between two commas would count as id 0.
std::vector<int> SplitIds(const std::string& s) {
  std::vector<int> ids;
  size_t start = 0;
  while (start < s.size()) {
    size_t end = s.find(',', start);
    if (end == std::string::npos) end = s.size();
    ids.push_back(static_cast<int>(ToInt(s.substr(start, end - start))));
    start = end + 1;
  }
  return ids;
}

}  // namespace

// Writes one line per item, tagged T, C, I, F or K, with the fields in the order in which
// DeserializeTable reads them by position. Definitions already stored depend on that order, so a
// new field belongs at the end of its line, with a size check on the reading side.
std::string SerializeTable(const TableDef& d) {
  std::string out = "T";
  PutInt(&out, d.object_id);
  PutField(&out, d.name);
  PutInt(&out, d.next_column_id);
  PutInt(&out, d.rid_key_column_id);
  out.push_back('\n');
  for (const auto& c : d.columns) {
    out += "C";
    PutInt(&out, c.column_id);
    PutField(&out, c.name);
    PutInt(&out, static_cast<int>(c.type.id));
    PutInt(&out, c.type.length);
    PutInt(&out, c.type.precision);
    PutInt(&out, c.type.scale);
    PutInt(&out, c.nullable);
    PutInt(&out, c.identity);
    PutInt(&out, c.seed);
    PutInt(&out, c.increment);
    PutInt(&out, c.default_object_id);
    PutField(&out, c.default_name);
    PutField(&out, c.default_sql);
    out.push_back('\n');
  }
  for (const auto& ix : d.indexes) {
    out += "I";
    PutInt(&out, ix.index_id);
    PutField(&out, ix.name);
    PutInt(&out, ix.unique);
    PutInt(&out, ix.primary_key);
    PutInt(&out, ix.unique_constraint);
    PutInt(&out, ix.clustered);
    PutInt(&out, ix.constraint_object_id);
    std::string keys;
    for (size_t i = 0; i < ix.keys.size(); ++i) {
      if (i) keys.push_back(',');
      // The sign carries the direction: column 2 ascending and column 5 descending are written as
      // "2,-5". This relies on column ids being positive, since 0 has no negative form.
      keys += std::to_string(ix.keys[i].descending ? -ix.keys[i].column_id : ix.keys[i].column_id);
    }
    PutField(&out, keys);
    PutField(&out, JoinIds(ix.included));
    out.push_back('\n');
  }
  for (const auto& fk : d.foreign_keys) {
    out += "F";
    PutInt(&out, fk.object_id);
    PutField(&out, fk.name);
    PutField(&out, JoinIds(fk.columns));
    PutInt(&out, fk.ref_table_id);
    PutField(&out, JoinIds(fk.ref_columns));
    PutInt(&out, static_cast<int>(fk.on_delete));
    PutInt(&out, static_cast<int>(fk.on_update));
    PutInt(&out, fk.enabled);
    PutInt(&out, fk.not_trusted);
    out.push_back('\n');
  }
  for (const auto& ck : d.checks) {
    out += "K";
    PutInt(&out, ck.object_id);
    PutField(&out, ck.name);
    PutInt(&out, ck.column_id);
    PutInt(&out, ck.enabled);
    PutField(&out, ck.sql);
    PutInt(&out, ck.not_trusted);
    out.push_back('\n');
  }
  return out;
}

// Rebuilds a definition from the lines of SerializeTable. Cutting at raw line breaks is sound
// because PutField escapes those inside values. A line with an unknown tag, or with fewer fields
// than its kind requires, is passed over; the sizes checked include the tag itself.
TableDef DeserializeTable(std::string_view body) {
  TableDef d;
  size_t pos = 0;
  while (pos < body.size()) {
    size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    std::vector<std::string> f = SplitFields(body.substr(pos, end - pos));
    pos = end + 1;
    const std::string& tag = f[0];
    if (tag == "T" && f.size() >= 4) {
      d.object_id = static_cast<int>(ToInt(f[1]));
      d.name = f[2];
      d.next_column_id = static_cast<int>(ToInt(f[3]));
      // A trailing field that may be absent from a stored line: without it the member keeps its
      // default, here 0, meaning the table has no row-id key column. The not_trusted fields of the
      // F and K lines are handled the same way.
      if (f.size() >= 5) d.rid_key_column_id = static_cast<int>(ToInt(f[4]));
    } else if (tag == "C" && f.size() >= 14) {
      ColumnDef c;
      c.column_id = static_cast<int>(ToInt(f[1]));
      c.name = f[2];
      c.type.id = static_cast<TypeId>(ToInt(f[3]));
      c.type.length = static_cast<int32_t>(ToInt(f[4]));
      c.type.precision = static_cast<uint8_t>(ToInt(f[5]));
      c.type.scale = static_cast<uint8_t>(ToInt(f[6]));
      c.nullable = ToInt(f[7]) != 0;
      c.identity = ToInt(f[8]) != 0;
      c.seed = ToInt(f[9]);
      c.increment = ToInt(f[10]);
      c.default_object_id = static_cast<int>(ToInt(f[11]));
      c.default_name = f[12];
      c.default_sql = f[13];
      d.columns.push_back(std::move(c));
    } else if (tag == "I" && f.size() >= 10) {
      IndexDef ix;
      ix.index_id = static_cast<int>(ToInt(f[1]));
      ix.name = f[2];
      ix.unique = ToInt(f[3]) != 0;
      ix.primary_key = ToInt(f[4]) != 0;
      ix.unique_constraint = ToInt(f[5]) != 0;
      ix.clustered = ToInt(f[6]) != 0;
      ix.constraint_object_id = static_cast<int>(ToInt(f[7]));
      // Turns the sign back into a direction: "-5" becomes column 5, descending.
      for (int k : SplitIds(f[8])) ix.keys.push_back({k < 0 ? -k : k, k < 0});
      ix.included = SplitIds(f[9]);
      d.indexes.push_back(std::move(ix));
    } else if (tag == "F" && f.size() >= 9) {
      ForeignKeyDef fk;
      fk.object_id = static_cast<int>(ToInt(f[1]));
      fk.name = f[2];
      fk.columns = SplitIds(f[3]);
      fk.ref_table_id = static_cast<int>(ToInt(f[4]));
      fk.ref_columns = SplitIds(f[5]);
      fk.on_delete = static_cast<FkAction>(ToInt(f[6]));
      fk.on_update = static_cast<FkAction>(ToInt(f[7]));
      fk.enabled = ToInt(f[8]) != 0;
      if (f.size() >= 10) fk.not_trusted = ToInt(f[9]) != 0;
      d.foreign_keys.push_back(std::move(fk));
    } else if (tag == "K" && f.size() >= 6) {
      CheckDef ck;
      ck.object_id = static_cast<int>(ToInt(f[1]));
      ck.name = f[2];
      ck.column_id = static_cast<int>(ToInt(f[3]));
      ck.enabled = ToInt(f[4]) != 0;
      ck.sql = f[5];
      if (f.size() >= 7) ck.not_trusted = ToInt(f[6]) != 0;
      d.checks.push_back(std::move(ck));
    }
  }
  return d;
}

// ---- Catalog ----------------------------------------------------------------------------------

namespace {
constexpr int kFirstObjectId = 245575913;  // ids look like the server's: large, never reused
// Ids count upwards from here, so a session's temporary ids stay below
// kFirstGlobalTemporaryObjectId for 1147000000 / 16 = 71687500 steps of the counter.
constexpr int kFirstTemporaryObjectId = -2147000000;
}  // namespace

namespace {

// A module's options in __meta: "module_settings:<object_id>" -> these bits.
constexpr int64_t kModuleAnsiNulls = 1;
// Each option has its own bit, so the stored value is a sum: 3 for both on, 1 for ANSI_NULLS
// alone, 0 for both off.
constexpr int64_t kModuleQuotedIdentifier = 2;
std::string ModuleSettingsKey(int object_id) {
  return "module_settings:" + std::to_string(object_id);
}

}  // namespace

// Also true for ##name. Table variables (@name) are not covered, so code that wants both kinds
// tests for both, as TempForName does.
bool IsTemporaryName(std::string_view name) {
  return !name.empty() && name[0] == '#';
}

// Loads the mirror at once, so the catalogue tables must exist by then: for a new store,
// Initialize comes first.
Catalog::Catalog(SqliteFile* file, std::string schema) : file_(file), schema_(std::move(schema)) {
  Reload();
}

void Catalog::Initialize(SqliteFile* file, std::string_view database_name,
                         const std::string& schema) {
  const std::string p = schema.empty() ? "" : schema + ".";
  // The `value` column has no declared type, so SQLite keeps what is bound: text for the database
  // name, integers for the counter and the schema version, which NewObjectId and Changed do
  // arithmetic on.
  file->Exec("CREATE TABLE IF NOT EXISTS " + p +
             "__meta(key TEXT PRIMARY KEY, value);"
             "CREATE TABLE IF NOT EXISTS " +
             p +
             "__objects(object_id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
             " type INTEGER NOT NULL, parent_id INTEGER NOT NULL, created INTEGER, modified "
             "INTEGER, body TEXT);"
             "CREATE TABLE IF NOT EXISTS " +
             p + "__identity(object_id INTEGER PRIMARY KEY, last INTEGER);");
  auto& st = file->Prepare("INSERT OR REPLACE INTO " + p + "__meta(key, value) VALUES (?1, ?2)");
  st.BindText(1, "database_name");
  st.BindText(2, database_name);
  st.Run();
  // Unlike the database name, which is replaced, these rows are only inserted when missing.
  // Running Initialize again therefore does not set the id counter back, which would hand out ids
  // already in use.
  auto& st2 = file->Prepare("INSERT OR IGNORE INTO " + p + "__meta(key, value) VALUES (?1, ?2)");
  st2.BindText(1, "next_object_id");
  // A temporary store's objects count up from far below zero: no id is both a database's and a
  // temporary object's.
  st2.BindInt(2, schema.empty()                          ? kFirstObjectId
                 : schema == TableDef::kGlobalTempSchema ? kFirstGlobalTemporaryObjectId
                                                         : kFirstTemporaryObjectId);
  st2.Run();
  st2.BindText(1, "schema_version");
  st2.BindInt(2, 1);
  st2.Run();
}

// Rebuilds the mirror from nothing, attached temporary catalogue first. version_ goes up even if
// the rows are unchanged, so anything cached against it is looked at afresh. identity_high_ is
// deliberately not cleared: it must survive the reload after a rollback for KeepIdentityHigh to
// have something to write back.
void Catalog::Reload() {
  if (temp_) temp_->Reload();
  objects_.clear();
  tables_.clear();
  by_name_.clear();
  ++version_;
  // Stays 0 when the file has no version row. Refresh also reads a missing row as 0, so such a
  // file does not cause a reload at each statement.
  schema_version_ = 0;
  auto& meta = file_->Prepare("SELECT key, value FROM " + Tab("__meta") +
                              " WHERE key IN ('database_name', 'schema_version')");
  while (meta.Step()) {
    std::string key(meta.ColumnText(0));
    if (key == "database_name") database_name_ = std::string(meta.ColumnText(1));
    if (key == "schema_version") schema_version_ = meta.ColumnInt(1);
  }
  auto& st = file_->Prepare(
      "SELECT object_id, name, type, parent_id, created, modified, body FROM " + Tab("__objects"));
  while (st.Step()) {
    ObjectInfo o;
    o.object_id = static_cast<int>(st.ColumnInt(0));
    o.name = std::string(st.ColumnText(1));
    o.type = static_cast<ObjectType>(st.ColumnInt(2));
    o.parent_id = static_cast<int>(st.ColumnInt(3));
    o.created = st.ColumnInt(4);
    o.modified = st.ColumnInt(5);
    std::string body(st.ColumnText(6));
    // The body column has two meanings: for a table it is the serialised definition, for other
    // objects their text, which is empty for constraints.
    if (o.type == ObjectType::kTable) {
      tables_.emplace(o.object_id, DeserializeTable(body));
    } else {
      o.definition = std::move(body);
    }
    // Indexing comes before the emplace, which moves the name out of `o`.
    IndexObject(o);
    objects_.emplace(o.object_id, std::move(o));
  }
  // Modules without a row were created under both options on.
  auto& settings = file_->Prepare("SELECT substr(key, 17), value FROM " + Tab("__meta") +
                                  " WHERE key LIKE 'module_settings:%'");
  while (settings.Step()) {
    auto it = objects_.find(std::stoi(std::string(settings.ColumnText(0))));
    // A settings row whose object is not in the mirror is ignored.
    if (it == objects_.end()) continue;
    const int64_t bits = settings.ColumnInt(1);
    it->second.ansi_nulls = (bits & kModuleAnsiNulls) != 0;
    it->second.quoted_identifier = (bits & kModuleQuotedIdentifier) != 0;
  }
}

// A later object with an equal name takes over the entry. In a temporary store this is how a new
// #table hides an older one, which remains reachable by id.
void Catalog::IndexObject(const ObjectInfo& o) {
  by_name_[CollationKey(o.name)] = o.object_id;
}

void Catalog::UnindexObject(const ObjectInfo& o) {
  std::string key = CollationKey(o.name);
  auto it = by_name_.find(key);
  // The entry may belong to a newer object of the same name that hides this one; it must then
  // stay.
  if (it == by_name_.end() || it->second != o.object_id) return;
  by_name_.erase(it);
  // A temporary store may hold several #tables of one name (a procedure's hides its caller's):
  // the name goes back to the newest of the others.
  if (schema_.empty()) return;
  for (const auto& [id, other] : objects_) {
    // The map runs in ascending id order and ids count upwards, so the last match to write wins
    // and is the newest. With #t under -2147000000 and -2146999984, dropping the second gives the
    // name back to the first.
    if (id != o.object_id && CollationKey(other.name) == key) by_name_[key] = id;
  }
}

Catalog* Catalog::TempForName(std::string_view name) const {
  if (!temp_) return nullptr;
  // A catalogue with a schema is itself a temporary store and passes on only ## names. Asked for
  // ##t, the database's catalogue hands over to the session's store, which hands over to the
  // global one; that one has nothing attached and answers itself. #t stops at the session's store.
  if (!schema_.empty()) return IsGlobalTemporaryName(name) ? temp_ : nullptr;
  return IsTemporaryName(name) || IsTableVariableName(name) ? temp_ : nullptr;
}

const ObjectInfo* Catalog::FindObject(std::string_view name) const {
  if (const Catalog* t = TempForName(name)) return t->FindObject(name);
  auto it = by_name_.find(CollationKey(name));
  if (it == by_name_.end()) return nullptr;
  return ObjectById(it->second);
}

const ObjectInfo* Catalog::ObjectById(int id) const {
  if (const Catalog* t = TempForId(id)) return t->ObjectById(id);
  auto it = objects_.find(id);
  return it == objects_.end() ? nullptr : &it->second;
}

const TableDef* Catalog::FindTable(std::string_view name) const {
  if (const Catalog* t = TempForName(name)) return t->FindTable(name);
  const ObjectInfo* o = FindObject(name);
  // Views, constraints and modules share the name index with tables, so a name that exists but is
  // not a table's also gives null.
  if (!o || o->type != ObjectType::kTable) return nullptr;
  return TableById(o->object_id);
}

const TableDef* Catalog::TableById(int id) const {
  if (const Catalog* t = TempForId(id)) return t->TableById(id);
  auto it = tables_.find(id);
  return it == tables_.end() ? nullptr : &it->second;
}

// Compares for inequality rather than for a greater value, so a version that went back, as after a
// rollback, also leads to a reload.
void Catalog::Refresh() {
  if (temp_) temp_->Refresh();
  auto& st = file_->Prepare("SELECT value FROM " + Tab("__meta") + " WHERE key = 'schema_version'");
  int64_t on_disk = st.Step() ? st.ColumnInt(0) : 0;
  st.Reset();
  if (on_disk != schema_version_) Reload();
}

// Takes the new version from the file instead of adding 1 in memory, so this session's next
// Refresh finds its mirror current. If the file goes from 7 to 8, this mirror is at 8, while a
// session still at 7 reloads. One operation may bump it several times; only the difference
// matters.
void Catalog::Changed() {
  ++version_;
  // A database written before the version was kept has no row yet: its first change adds it.
  auto& st = file_->Prepare("INSERT INTO " + Tab("__meta") +
                            "(key, value) VALUES ('schema_version', 1)"
                            " ON CONFLICT(key) DO UPDATE SET value = value + 1 RETURNING value");
  if (st.Step()) schema_version_ = st.ColumnInt(0);
  st.Reset();
}

// A constraint needs an id from the same store as its table, because later calls choose the
// catalogue from the id alone.
int Catalog::NewObjectIdFor(int table_id) {
  if (Catalog* t = TempForId(table_id)) return t->NewObjectIdFor(table_id);
  return NewObjectId();
}

int Catalog::NewObjectIdNamed(std::string_view name) {
  if (Catalog* t = TempForName(name)) return t->NewObjectIdNamed(name);
  return NewObjectId();
}

// Advances the counter by 16 and returns the value before the step: RETURNING sees the updated
// row, hence the subtraction. A new database hands out 245575913, then 245575929. Without a
// counter row no id can be made up, so it throws.
int Catalog::NewObjectId() {
  auto& st = file_->Prepare("UPDATE " + Tab("__meta") +
                            " SET value = value + 16 WHERE key = 'next_object_id'"
                            " RETURNING value - 16");
  if (!st.Step()) throw StorageError("the database has no object id counter");
  int id = static_cast<int>(st.ColumnInt(0));
  st.Reset();
  return id;
}

// Replaces the whole row, so `o` must carry the original created time and `body` the full text: a
// serialised definition for a table, the module text for a module, an empty string for a
// constraint.
void Catalog::WriteObject(const ObjectInfo& o, const std::string& body) {
  auto& st = file_->Prepare("INSERT OR REPLACE INTO " + Tab("__objects") +
                            "(object_id, name, type, parent_id, created, modified, body)"
                            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  st.BindInt(1, o.object_id);
  st.BindText(2, o.name);
  st.BindInt(3, static_cast<int>(o.type));
  st.BindInt(4, o.parent_id);
  st.BindInt(5, o.created);
  st.BindInt(6, o.modified);
  st.BindText(7, body);
  st.Run();
}

// Brings the constraint objects in line with `def`: those it no longer names are dropped, new ones
// are added and the rest stay as they are, created time included.
void Catalog::RegisterConstraints(const TableDef& def, int64_t now) {
  // Drop constraint objects of this table that the definition no longer names.
  std::vector<int> stale;
  for (const auto& [id, o] : objects_) {
    if (o.parent_id != def.object_id) continue;
    // Triggers have the table as parent too, but a TableDef does not list them; without this line
    // each save would drop them as stale.
    if (o.type == ObjectType::kTrigger) continue;
    bool found = false;
    for (const auto& ix : def.indexes) found |= ix.constraint_object_id == id;
    for (const auto& fk : def.foreign_keys) found |= fk.object_id == id;
    for (const auto& ck : def.checks) found |= ck.object_id == id;
    for (const auto& c : def.columns) found |= c.default_object_id == id;
    if (!found) stale.push_back(id);
  }
  // Dropping waits until the scan is over because DropObject erases from objects_, the map being
  // walked.
  for (int id : stale) DropObject(id);
  auto add = [&](int id, const std::string& name, ObjectType type) {
    // Id 0 means there is no constraint object, as for a plain index or a column without a
    // default.
    if (id == 0 || objects_.count(id)) return;
    ObjectInfo o;
    o.object_id = id;
    o.name = name;
    o.type = type;
    o.parent_id = def.object_id;
    o.created = o.modified = now;
    WriteObject(o, "");
    IndexObject(o);
    objects_.emplace(id, std::move(o));
  };
  for (const auto& ix : def.indexes) {
    add(ix.constraint_object_id, ix.name,
        ix.primary_key ? ObjectType::kPrimaryKey : ObjectType::kUniqueConstraint);
  }
  for (const auto& fk : def.foreign_keys) add(fk.object_id, fk.name, ObjectType::kForeignKey);
  for (const auto& ck : def.checks) add(ck.object_id, ck.name, ObjectType::kCheck);
  for (const auto& c : def.columns) add(c.default_object_id, c.default_name, ObjectType::kDefault);
}

// The order counts: the storage table must exist before its indexes, and `def` is moved into the
// mirror last because the steps before still read it.
void Catalog::CreateTable(TableDef def, int64_t now) {
  if (Catalog* t = TempForId(def.object_id)) return t->CreateTable(std::move(def), now);
  Changed();
  ObjectInfo o;
  o.object_id = def.object_id;
  o.name = def.name;
  o.type = ObjectType::kTable;
  o.created = o.modified = now;
  WriteObject(o, SerializeTable(def));
  IndexObject(o);
  objects_.emplace(o.object_id, o);
  CreateStorageTable(*file_, def);
  for (const auto& ix : def.indexes) CreateStorageIndex(*file_, def, ix);
  RegisterConstraints(def, now);
  tables_[def.object_id] = std::move(def);
}

void Catalog::SaveTable(const TableDef& def, int64_t now) {
  if (Catalog* t = TempForId(def.object_id)) return t->SaveTable(def, now);
  Changed();
  auto it = objects_.find(def.object_id);
  if (it == objects_.end()) return;
  // Only the modified time changes on the existing entry, so rewriting the row from it keeps the
  // created time.
  it->second.modified = now;
  WriteObject(it->second, SerializeTable(def));
  tables_[def.object_id] = def;
  RegisterConstraints(def, now);
}

// Uses the definition to drop the storage table before erasing it from tables_, since `def` points
// into that map. Constraints and triggers are found by parent id and collected first, because
// DropObject changes the map being walked. The identity row goes too.
void Catalog::DropTable(int object_id) {
  if (Catalog* t = TempForId(object_id)) return t->DropTable(object_id);
  Changed();
  const TableDef* def = TableById(object_id);
  if (def) DropStorageTable(*file_, *def);
  std::vector<int> children;
  for (const auto& [id, o] : objects_) {
    if (o.parent_id == object_id) children.push_back(id);
  }
  for (int id : children) DropObject(id);
  DropObject(object_id);
  tables_.erase(object_id);
  auto& st = file_->Prepare("DELETE FROM " + Tab("__identity") + " WHERE object_id = ?1");
  st.BindInt(1, object_id);
  st.Run();
}

// Adding under an id that exists replaces its row, its settings and its mirror entry. `info` is
// moved only at the end, after its last use.
void Catalog::AddModule(ObjectInfo info) {
  Changed();
  WriteObject(info, info.definition);
  auto& st =
      file_->Prepare("INSERT OR REPLACE INTO " + Tab("__meta") + "(key, value) VALUES (?1, ?2)");
  st.BindText(1, ModuleSettingsKey(info.object_id));
  st.BindInt(2, (info.ansi_nulls ? kModuleAnsiNulls : 0) |
                    (info.quoted_identifier ? kModuleQuotedIdentifier : 0));
  st.Run();
  IndexObject(info);
  objects_[info.object_id] = std::move(info);
}

void Catalog::DropObject(int object_id) {
  if (Catalog* t = TempForId(object_id)) return t->DropObject(object_id);
  Changed();
  auto it = objects_.find(object_id);
  if (it == objects_.end()) return;
  // Must come before the erase: the name index is cleaned using the entry's own name and id.
  UnindexObject(it->second);
  objects_.erase(it);
  auto& st = file_->Prepare("DELETE FROM " + Tab("__objects") + " WHERE object_id = ?1");
  st.BindInt(1, object_id);
  st.Run();
  // Objects that are not modules have no such row, and the delete then matches nothing.
  auto& settings = file_->Prepare("DELETE FROM " + Tab("__meta") + " WHERE key = ?1");
  settings.BindText(1, ModuleSettingsKey(object_id));
  settings.Run();
}

// Renames in the name index, in the object's row and, for a table or one of its constraints, in
// the table's serialised body. That body repeats the names, so leaving it out would bring the old
// one back into the definition at the next Reload. An unknown id changes nothing.
void Catalog::RenameObject(int object_id, const std::string& new_name) {
  if (Catalog* t = TempForId(object_id)) return t->RenameObject(object_id, new_name);
  auto it = objects_.find(object_id);
  if (it == objects_.end()) return;
  Changed();
  ObjectInfo& o = it->second;
  // The index key is computed from the current name, so the old entry has to go before the name is
  // changed.
  UnindexObject(o);
  o.name = new_name;
  IndexObject(o);
  // Looks up the object itself if it is a table, otherwise its parent. A view or procedure has
  // parent 0 and finds none; a trigger may find its table, but the definition does not name it.
  // Both are settled by rewriting their own row with its text.
  auto table = tables_.find(o.type == ObjectType::kTable ? object_id : o.parent_id);
  if (table == tables_.end() || o.type == ObjectType::kTrigger) {
    WriteObject(o, o.definition);
    return;
  }
  TableDef& def = table->second;
  if (o.type == ObjectType::kTable) def.name = new_name;
  for (auto& ix : def.indexes) {
    if (ix.constraint_object_id == object_id) ix.name = new_name;
  }
  for (auto& fk : def.foreign_keys) {
    if (fk.object_id == object_id) fk.name = new_name;
  }
  for (auto& ck : def.checks) {
    if (ck.object_id == object_id) ck.name = new_name;
  }
  for (auto& c : def.columns) {
    if (c.default_object_id == object_id) c.default_name = new_name;
  }
  if (o.type != ObjectType::kTable) WriteObject(o, "");
  // When the object is a table, this is its own entry, already renamed, so one write stores both
  // the name and the body.
  auto parent = objects_.find(def.object_id);
  if (parent != objects_.end()) WriteObject(parent->second, SerializeTable(def));
}

void Catalog::SetViewColumns(int object_id, const std::vector<std::string>& names) {
  Changed();
  std::string joined;
  // Names a and b are stored as tab, a, tab, b, with the same escaping as table definitions, so a
  // name may contain a tab.
  for (const auto& n : names) PutField(&joined, n);
  auto& st =
      file_->Prepare("INSERT OR REPLACE INTO " + Tab("__meta") + "(key, value) VALUES (?1, ?2)");
  st.BindText(1, "view_columns:" + std::to_string(object_id));
  st.BindText(2, joined);
  st.Run();
}

// Null means no list was stored for this id, whereas a list stored with no names comes back as an
// empty vector.
std::optional<std::vector<std::string>> Catalog::ViewColumns(int object_id) {
  auto& st = file_->Prepare("SELECT value FROM " + Tab("__meta") + " WHERE key = ?1");
  st.BindText(1, "view_columns:" + std::to_string(object_id));
  if (!st.Step()) return std::nullopt;
  std::string joined(st.ColumnText(0));
  st.Reset();
  std::vector<std::string> names = SplitFields(joined);
  if (!names.empty()) names.erase(names.begin());  // the text before the first field's tab
  return names;
}

// REQUIRES: the table has an identity column, since the position is used unchecked. Starts from
// the stored value or the session's high mark, whichever is further along in the increment's
// direction. If a rollback put the row back to 5 after 7 was handed out, the next value with
// increment 1 is 8; with increment -1, a row at -3 and a mark at -5 give -6.
int64_t Catalog::NextIdentity(const TableDef& def) {
  if (Catalog* t = TempForId(def.object_id)) return t->NextIdentity(def);
  int pos = def.IdentityPos();
  const ColumnDef& c = def.columns[static_cast<size_t>(pos)];
  std::optional<int64_t> last = CurrentIdentity(def.object_id);
  auto high = identity_high_.find(def.object_id);
  if (high != identity_high_.end()) {
    bool beyond = !last || (c.increment > 0 ? high->second > *last : high->second < *last);
    if (beyond) last = high->second;
  }
  int64_t next = last ? *last + c.increment : c.seed;
  identity_high_[def.object_id] = next;
  auto& st = file_->Prepare("INSERT OR REPLACE INTO " + Tab("__identity") +
                            "(object_id, last) VALUES (?1, ?2)");
  st.BindInt(1, def.object_id);
  st.BindInt(2, next);
  st.Run();
  return next;
}

// Reads the stored row only, so after a rollback it can lag behind identity_high_; callers that
// need the true last value compare the two.
std::optional<int64_t> Catalog::CurrentIdentity(int object_id) {
  if (Catalog* t = TempForId(object_id)) return t->CurrentIdentity(object_id);
  auto& st = file_->Prepare("SELECT last FROM " + Tab("__identity") + " WHERE object_id = ?1");
  st.BindInt(1, object_id);
  if (!st.Step()) return std::nullopt;
  int64_t v = st.ColumnInt(0);
  st.Reset();
  return v;
}

void Catalog::KeepIdentityHigh() {
  if (temp_) temp_->KeepIdentityHigh();
  for (const auto& [id, high] : identity_high_) {
    const TableDef* t = TableById(id);
    // The table may have vanished with the rollback that undid its creation, or have no identity
    // column.
    if (!t || t->IdentityPos() < 0) continue;
    int64_t inc = t->columns[static_cast<size_t>(t->IdentityPos())].increment;
    std::optional<int64_t> last = CurrentIdentity(id);
    // The row is written only when it lags: with increment 1, a mark of 7 replaces a 5, but a 9
    // left by an explicit insert stays.
    if (last && (inc > 0 ? *last >= high : *last <= high)) continue;
    auto& st = file_->Prepare("INSERT OR REPLACE INTO " + Tab("__identity") +
                              "(object_id, last) VALUES (?1, ?2)");
    st.BindInt(1, id);
    st.BindInt(2, high);
    st.Run();
  }
}

void Catalog::IdentityInserted(const TableDef& def, int64_t value) {
  int64_t inc = def.columns[static_cast<size_t>(def.IdentityPos())].increment;
  std::optional<int64_t> last = CurrentIdentity(def.object_id);
  // Values taken by rolled-back statements count as handed out: with a row at 5, a mark at 7 and
  // increment 1, an explicit 6 moves nothing.
  auto high = identity_high_.find(def.object_id);
  if (high != identity_high_.end() &&
      (!last || (inc > 0 ? high->second > *last : high->second < *last)))
    last = high->second;
  // Before the first value is handed out, the current value is one step before the seed.
  const int64_t current =
      last ? *last : def.columns[static_cast<size_t>(def.IdentityPos())].seed - inc;
  // With seed 10, increment 5 and nothing handed out, `current` is 5: an explicit 5 is ignored and
  // numbering still starts at 10, while 12 is recorded and the next value is 17.
  if (inc > 0 ? value <= current : value >= current) return;
  auto& st = file_->Prepare("INSERT OR REPLACE INTO __identity(object_id, last) VALUES (?1, ?2)");
  st.BindInt(1, def.object_id);
  st.BindInt(2, value);
  st.Run();
}

// Both the row and the high mark have to go: with the mark left behind, NextIdentity would
// continue from it instead of returning to the seed.
void Catalog::ResetIdentity(int object_id) {
  if (Catalog* t = TempForId(object_id)) return t->ResetIdentity(object_id);
  identity_high_.erase(object_id);
  auto& st = file_->Prepare("DELETE FROM " + Tab("__identity") + " WHERE object_id = ?1");
  st.BindInt(1, object_id);
  st.Run();
}

}  // namespace engine
