// The sys.* catalogue views, computed from the catalogue when a query reads them; the lookup of
// a catalogue view by name (the INFORMATION_SCHEMA family is in information_schema_views.cpp).
#include "engine/execution/binding/system_view_table.h"
#include "engine/execution/runtime.h"
#include "engine/parser/ast.h"

namespace engine {

using namespace views;

namespace {

// Name equality as CompareText decides it. View lookup and the module option tests both go through
// here, so a change to the rule reaches both.
bool Is(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

// The code is typed char(2) to agree with the Char2() type column declared in ObjectColumns and
// TriggerColumns.
Value Code(ObjectType t) {
  return Value::String(std::string(ObjectTypeCode(t)), Char2());
}
// Typed nvarchar(60), as the type_desc columns are declared.
Value Desc(ObjectType t) {
  return Value::String(std::string(ObjectTypeDesc(t)), SqlType::NVarChar(60));
}

}  // namespace

// Gives the storage size in bytes that sys.columns and sys.parameters show as max_length. Types of
// fixed size answer by id alone, decimal by its precision, and the rest from the declared length:
// varchar(50) gives 50, nvarchar(50) gives 100 and nvarchar(max) gives -1.
int ColumnMaxLength(const SqlType& t) {
  switch (t.id) {
    case TypeId::kBit:
    case TypeId::kTinyInt:
      return 1;
    case TypeId::kSmallInt:
      return 2;
    case TypeId::kInt:
    case TypeId::kReal:
    case TypeId::kSmallMoney:
    case TypeId::kSmallDateTime:
      return 4;
    case TypeId::kBigInt:
    case TypeId::kFloat:
    case TypeId::kMoney:
    case TypeId::kDateTime:
      return 8;
    case TypeId::kDecimal:
      // Storage grows in steps with precision: 1 to 9 digits take 5 bytes, 10 to 19 take 9, 20 to
      // 28 take 13 and more take 17. So decimal(18,2) reports 9; the scale plays no part.
      return t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
    // These report the 16 bytes of the pointer kept in the row, not the length of the data it
    // leads to.
    case TypeId::kText:
    case TypeId::kNText:
    case TypeId::kImage:
      return 16;
    case TypeId::kUniqueIdentifier:
      return 16;
    default:
      // Tested before the doubling below, so that nvarchar(max) gives -1 and not twice the kMax
      // marker.
      if (t.length == SqlType::kMax) return -1;
      // Length counts characters for Unicode types, at two bytes each: nvarchar(128) gives 256,
      // the same figure kSystemTypes holds for sysname.
      return t.IsUnicode() ? t.length * 2 : t.length;
  }
}

namespace {

// sys.objects' columns, which the views of one kind of object share.
Columns ObjectColumns() {
  return {{"name", Sysname()},
          {"object_id", SqlType::Int()},
          {"principal_id", SqlType::Int()},
          {"schema_id", SqlType::Int()},
          {"parent_object_id", SqlType::Int()},
          {"type", Char2()},
          {"type_desc", SqlType::NVarChar(60)},
          {"create_date", SqlType::DateTime()},
          {"modify_date", SqlType::DateTime()},
          {"is_ms_shipped", SqlType::Bit()}};
}

// sys.objects' columns followed by `extra`.
Columns ObjectColumnsWith(Columns extra) {
  // The shared columns come first, so a rows function for such a view must start from ObjectRow
  // and then append its extra values in the order of the extra columns.
  Columns c = ObjectColumns();
  for (auto& e : extra) c.push_back(std::move(e));
  return c;
}

// Builds the ten values by position to match ObjectColumns; a column added or moved in one must be
// added or moved in the other. The schema id is always 1, which Schemas lists as dbo, and
// principal_id is NULL.
std::vector<Value> ObjectRow(const ObjectInfo& o) {
  return {Str(o.name),  Int(o.object_id), NullInt(),       Int(1),           Int(o.parent_id),
          Code(o.type), Desc(o.type),     Date(o.created), Date(o.modified), Bit(false)};
}

// Serves both sys.objects and sys.all_objects, so the two views return the same rows, in the order
// in which the catalogue iterates its objects.
Rows AllObjects(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) rows.push_back(ObjectRow(o));
  return rows;
}

// The object type is a template argument and not a parameter because ViewEntry::rows is a plain
// function pointer taking only the context. Each instantiation is then a separate function that
// kViews can name.
template <ObjectType kType>
Rows ObjectsOfType(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type == kType) rows.push_back(ObjectRow(o));
  }
  return rows;
}

Columns ProcedureColumns() {
  return ObjectColumnsWith({{"is_auto_executed", SqlType::Bit()},
                            {"is_execution_replicated", SqlType::Bit()},
                            {"is_repl_serializable_only", SqlType::Bit()},
                            {"skips_repl_constraints", SqlType::Bit()}});
}

Rows Procedures(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kProcedure) continue;
    auto r = ObjectRow(o);
    // The four flags that ProcedureColumns adds after the shared columns, all reported as 0. The
    // count here must stay equal to the number of extra columns there.
    for (int k = 0; k < 4; ++k) r.push_back(Bit(false));
    rows.push_back(std::move(r));
  }
  return rows;
}

// The parsed CREATE statement of a module, when it is of kind T.
template <typename T>
const T* ModuleStatement(Context& ctx, const ObjectInfo& o) {
  // Only the first statement of the module's batch is examined. The result is null when there is
  // no batch, when it is empty, or when that statement is of another kind, so callers must test
  // it. The pointer leads into the tree held by the module entry and must not be kept beyond that
  // entry's batch.
  ModuleEntry& m = ctx.db().Module(o);
  if (!m.batch || m.batch->statements.empty()) return nullptr;
  const ast::Stmt& s = *m.batch->statements.front();
  return s.kind() == T::kKind ? &s.As<T>() : nullptr;
}

// Spelled out in full because it is not an extension of sys.objects: it has parent_class, its
// description and parent_id, and has no schema_id or principal_id. For the same reason Triggers
// cannot start from ObjectRow.
Columns TriggerColumns() {
  return {{"name", Sysname()},
          {"object_id", SqlType::Int()},
          {"parent_class", TinyInt()},
          {"parent_class_desc", SqlType::NVarChar(60)},
          {"parent_id", SqlType::Int()},
          {"type", Char2()},
          {"type_desc", SqlType::NVarChar(60)},
          {"create_date", SqlType::DateTime()},
          {"modify_date", SqlType::DateTime()},
          {"is_ms_shipped", SqlType::Bit()},
          {"is_disabled", SqlType::Bit()},
          {"is_not_for_replication", SqlType::Bit()},
          {"is_instead_of_trigger", SqlType::Bit()}};
}

// Triggers on tables and views: parent class 1, OBJECT_OR_COLUMN.
Rows Triggers(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    if (o.type != ObjectType::kTrigger) continue;
    const auto* def = ModuleStatement<ast::CreateTriggerStmt>(ctx, o);
    // A trigger whose statement could not be obtained still gets its row; def is then null and
    // is_instead_of_trigger reads 0. The other values come from the catalogue object and need no
    // parsed text.
    rows.push_back({Str(o.name), Int(id), Tiny(1), Text("OBJECT_OR_COLUMN", SqlType::NVarChar(60)),
                    Int(o.parent_id), Code(o.type), Desc(o.type), Date(o.created), Date(o.modified),
                    Bit(false), Bit(false), Bit(false), Bit(def && def->instead_of)});
  }
  return rows;
}

Columns KeyConstraintColumns() {
  return ObjectColumnsWith({{"unique_index_id", SqlType::Int()}});
}

// Starts from the tables' indexes and not from the objects, because the index id that fills
// unique_index_id is known only there; the index then leads to its constraint object for the
// shared columns.
Rows KeyConstraints(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ix : t.indexes) {
      // An id of zero means that no constraint stands behind the index, so an index of that sort
      // appears in sys.indexes but not here.
      if (!ix.constraint_object_id) continue;
      const ObjectInfo* o = ctx.catalog().ObjectById(ix.constraint_object_id);
      // The shared columns can only come from the object, so an id that the catalogue does not
      // resolve gives no row instead of a partly filled one.
      if (!o) continue;
      auto r = ObjectRow(*o);
      r.push_back(Int(ix.index_id));
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns DefaultConstraintColumns() {
  return ObjectColumnsWith(
      {{"parent_column_id", SqlType::Int()}, {"definition", SqlType::NVarChar(SqlType::kMax)}});
}

// Goes through the columns to reach the defaults, since the column holds both the id of the
// default's object and the text of its expression.
Rows DefaultConstraints(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& c : t.columns) {
      // Zero marks a column without a default object. ColumnRows passes the same zero through as
      // default_object_id.
      if (!c.default_object_id) continue;
      const ObjectInfo* o = ctx.catalog().ObjectById(c.default_object_id);
      if (!o) continue;
      auto r = ObjectRow(*o);
      r.push_back(Int(c.column_id));
      r.push_back(Value::NVarChar(c.default_sql));
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns CheckConstraintColumns() {
  return ObjectColumnsWith({{"is_disabled", SqlType::Bit()},
                            {"is_not_for_replication", SqlType::Bit()},
                            {"is_not_trusted", SqlType::Bit()},
                            {"parent_column_id", SqlType::Int()},
                            {"definition", SqlType::NVarChar(SqlType::kMax)},
                            {"uses_database_collation", SqlType::Bit()}});
}

// A disabled check is also not trusted: rows may have been written past it; so is one added or
// enabled WITH NOCHECK.
Rows CheckConstraints(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ck : t.checks) {
      const ObjectInfo* o = ctx.catalog().ObjectById(ck.object_id);
      if (!o) continue;
      auto r = ObjectRow(*o);
      // The values follow the extra columns of CheckConstraintColumns in order. A disabled check
      // gives is_disabled 1 and is_not_trusted 1; an enabled one marked not_trusted gives 0 and 1.
      // Each value is taken by copy because the elements of an initializer list are const, and the
      // move below then empties only that copy.
      for (Value v : {Bit(!ck.enabled), Bit(false), Bit(!ck.enabled || ck.not_trusted),
                      Int(ck.column_id), Value::NVarChar(ck.sql), Bit(true)}) {
        r.push_back(std::move(v));
      }
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns ColumnColumns() {
  return {{"object_id", SqlType::Int()},
          {"name", Sysname()},
          {"column_id", SqlType::Int()},
          {"system_type_id", TinyInt()},
          {"user_type_id", SqlType::Int()},
          {"max_length", SmallInt()},
          {"precision", TinyInt()},
          {"scale", TinyInt()},
          {"collation_name", Sysname()},
          {"is_nullable", SqlType::Bit()},
          {"is_identity", SqlType::Bit()},
          {"is_computed", SqlType::Bit()},
          {"default_object_id", SqlType::Int()}};
}

Rows ColumnRows(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& c : t.columns) {
      // One number fills both system_type_id and user_type_id. A column is therefore always shown
      // under its base type, and a join to sys.types on user_type_id does not reach the sysname
      // row, whose id of 256 differs from its system type's 231.
      int st = SystemTypeId(c.type);
      // The values follow ColumnColumns by position. Only character types carry a collation, and
      // it is the database's; other types show NULL. is_computed is always 0.
      rows.push_back({Int(tid), Str(c.name), Int(c.column_id), Value::Integer(TypeId::kTinyInt, st),
                      Int(st), Value::Integer(TypeId::kSmallInt, ColumnMaxLength(c.type)),
                      Value::Integer(TypeId::kTinyInt, TypePrecision(c.type)),
                      Value::Integer(TypeId::kTinyInt, TypeScale(c.type)),
                      c.type.IsCharacter() ? Str(kDatabaseCollation) : Value::Null(Sysname()),
                      Bit(c.nullable), Bit(c.identity), Bit(false), Int(c.default_object_id)});
    }
  }
  return rows;
}

Columns IndexColumns() {
  return {{"object_id", SqlType::Int()},        {"name", Sysname()},
          {"index_id", SqlType::Int()},         {"type", TinyInt()},
          {"type_desc", SqlType::NVarChar(60)}, {"is_unique", SqlType::Bit()},
          {"is_primary_key", SqlType::Bit()},   {"is_unique_constraint", SqlType::Bit()},
          {"ignore_dup_key", SqlType::Bit()},   {"is_disabled", SqlType::Bit()}};
}

// A table without a clustered index shows a HEAP row (index 0) before its indexes.
Rows Indexes(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    // A pass of its own, because the HEAP row has to be written before the index rows and the
    // clustered index may stand anywhere in the list.
    bool clustered = false;
    for (const auto& ix : t.indexes) clustered |= ix.clustered;
    if (!clustered) {
      rows.push_back({Int(tid), Value::Null(Sysname()), Int(0), Value::Integer(TypeId::kTinyInt, 0),
                      Value::NVarChar("HEAP"), Bit(false), Bit(false), Bit(false), Bit(false),
                      Bit(false)});
    }
    for (const auto& ix : t.indexes) {
      // The type number and its description both follow from the clustered flag, 1 with CLUSTERED
      // and 2 with NONCLUSTERED, beside the heap's 0. ignore_dup_key and is_disabled are always
      // reported as 0.
      rows.push_back({Int(tid), Str(ix.name), Int(ix.index_id),
                      Value::Integer(TypeId::kTinyInt, ix.clustered ? 1 : 2),
                      Value::NVarChar(ix.clustered ? "CLUSTERED" : "NONCLUSTERED"), Bit(ix.unique),
                      Bit(ix.primary_key), Bit(ix.unique_constraint), Bit(false), Bit(false)});
    }
  }
  return rows;
}

Columns IndexColumnColumns() {
  return {{"object_id", SqlType::Int()},
          {"index_id", SqlType::Int()},
          {"index_column_id", SqlType::Int()},
          {"column_id", SqlType::Int()},
          {"key_ordinal", TinyInt()},
          {"is_descending_key", SqlType::Bit()},
          {"is_included_column", SqlType::Bit()}};
}

Rows IndexColumnRows(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& ix : t.indexes) {
      // Numbers the columns of one index from 1, running on from the keys into the included
      // columns. An index with keys a, b and included c gives index_column_id 1, 2, 3 and
      // key_ordinal 1, 2, 0.
      int n = 0;
      for (const auto& k : ix.keys) {
        ++n;
        rows.push_back({Int(tid), Int(ix.index_id), Int(n), Int(k.column_id),
                        Value::Integer(TypeId::kTinyInt, n), Bit(k.descending), Bit(false)});
      }
      // Must follow the key loop, since n carries on from the last key. Ordinal 0 tells an
      // included column from a key, whose ordinal is at least 1.
      for (int c : ix.included) {
        ++n;
        rows.push_back({Int(tid), Int(ix.index_id), Int(n), Int(c),
                        Value::Integer(TypeId::kTinyInt, 0), Bit(false), Bit(true)});
      }
    }
  }
  return rows;
}

Columns ForeignKeyColumns() {
  return ObjectColumnsWith({{"referenced_object_id", SqlType::Int()},
                            {"key_index_id", SqlType::Int()},
                            {"is_disabled", SqlType::Bit()},
                            {"is_not_for_replication", SqlType::Bit()},
                            {"is_not_trusted", SqlType::Bit()},
                            {"delete_referential_action", TinyInt()},
                            {"delete_referential_action_desc", SqlType::NVarChar(60)},
                            {"update_referential_action", TinyInt()},
                            {"update_referential_action_desc", SqlType::NVarChar(60)}});
}

// The index in the referenced table that backs the foreign key, or NULL when ReferencedKey finds
// none; the foreign key's row is shown either way.
Value KeyIndexId(Context& ctx, const ForeignKeyDef& fk) {
  const IndexDef* key = ReferencedKey(ctx.catalog(), fk);
  return key ? Int(key->index_id) : NullInt();
}

Rows ForeignKeys(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& fk : t.foreign_keys) {
      const ObjectInfo* o = ctx.catalog().ObjectById(fk.object_id);
      if (!o) continue;
      auto r = ObjectRow(*o);
      // The values follow the extra columns of ForeignKeyColumns in order. The numeric values of
      // on_delete and on_update go straight into the view, so renumbering them would change what
      // queries see. As with checks, a disabled key also counts as not trusted.
      for (Value v : {Int(fk.ref_table_id), KeyIndexId(ctx, fk), Bit(!fk.enabled), Bit(false),
                      Bit(!fk.enabled || fk.not_trusted), Tiny(static_cast<int>(fk.on_delete)),
                      Text(FkActionName(fk.on_delete, '_'), SqlType::NVarChar(60)),
                      Tiny(static_cast<int>(fk.on_update)),
                      Text(FkActionName(fk.on_update, '_'), SqlType::NVarChar(60))}) {
        r.push_back(std::move(v));
      }
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

Columns ForeignKeyColumnColumns() {
  return {{"constraint_object_id", SqlType::Int()}, {"constraint_column_id", SqlType::Int()},
          {"parent_object_id", SqlType::Int()},     {"parent_column_id", SqlType::Int()},
          {"referenced_object_id", SqlType::Int()}, {"referenced_column_id", SqlType::Int()}};
}

Rows ForeignKeyColumnRows(Context& ctx) {
  Rows rows;
  for (const auto& [tid, t] : ctx.catalog().tables()) {
    for (const auto& fk : t.foreign_keys) {
      // The lists columns and ref_columns run in parallel: entry i of one refers to entry i of the
      // other, and both must have the same length. constraint_column_id counts from 1, so a key
      // over two columns gives rows 1 and 2.
      for (size_t i = 0; i < fk.columns.size(); ++i) {
        rows.push_back({Int(fk.object_id), Int(static_cast<int64_t>(i) + 1), Int(tid),
                        Int(fk.columns[i]), Int(fk.ref_table_id), Int(fk.ref_columns[i])});
      }
    }
  }
  return rows;
}

Columns SqlModuleColumns() {
  return {{"object_id", SqlType::Int()},
          {"definition", SqlType::NVarChar(SqlType::kMax)},
          {"uses_ansi_nulls", SqlType::Bit()},
          {"uses_quoted_identifier", SqlType::Bit()},
          {"is_schema_bound", SqlType::Bit()},
          {"uses_database_collation", SqlType::Bit()},
          {"is_recompiled", SqlType::Bit()},
          {"null_on_null_input", SqlType::Bit()},
          {"execute_as_principal_id", SqlType::Int()},
          {"uses_native_compilation", SqlType::Bit()}};
}

// Compares each option as a whole string, so an option matches only when nothing else stands in
// its text. An empty list gives false.
bool HasOption(const std::vector<std::string>& options, std::string_view option) {
  for (const auto& o : options) {
    if (Is(o, option)) return true;
  }
  return false;
}

// Gives a row to each view, scalar function, procedure and trigger. Which options are looked for
// depends on the kind: SCHEMABINDING for views and functions, RECOMPILE for procedures, none for
// triggers.
Rows SqlModules(Context& ctx) {
  Rows rows;
  for (const auto& [id, o] : ctx.catalog().objects()) {
    // Declared inside the loop so that each object starts with both flags off. They stay off when
    // the module's statement is not available, and the row is written all the same.
    bool schema_bound = false, recompiled = false;
    if (o.type == ObjectType::kView) {
      const auto* v = ModuleStatement<ast::CreateViewStmt>(ctx, o);
      schema_bound = v && HasOption(v->options, "SCHEMABINDING");
    } else if (o.type == ObjectType::kScalarFunction) {
      const auto* f = ModuleStatement<ast::CreateFunctionStmt>(ctx, o);
      schema_bound = f && HasOption(f->options, "SCHEMABINDING");
    } else if (o.type == ObjectType::kProcedure) {
      const auto* p = ModuleStatement<ast::CreateProcedureStmt>(ctx, o);
      recompiled = p && HasOption(p->options, "RECOMPILE");
    } else if (o.type != ObjectType::kTrigger) {
      // Objects that are not modules, such as tables, end here. Triggers fail the test above and
      // go on to the row with both flags off.
      continue;
    }
    // schema_bound fills two columns, is_schema_bound and uses_database_collation. The two SET
    // options are always reported as on, and execute_as_principal_id is NULL.
    rows.push_back({Int(id), Value::NVarChar(o.definition), Bit(true), Bit(true), Bit(schema_bound),
                    Bit(schema_bound), Bit(recompiled), Bit(false), NullInt(), Bit(false)});
  }
  return rows;
}

Columns SchemaColumns() {
  return {{"name", Sysname()}, {"schema_id", SqlType::Int()}, {"principal_id", SqlType::Int()}};
}

// A fixed list that does not read the catalogue. Other views depend on its ids: ObjectRow writes
// schema_id 1 for user objects and Types writes 4, so a changed id here would break joins on
// schema_id.
Rows Schemas(Context&) {
  return {{Str("dbo"), Int(1), Int(1)},
          {Str("INFORMATION_SCHEMA"), Int(3), Int(3)},
          {Str("sys"), Int(4), Int(4)}};
}

Columns DatabaseColumns() {
  return {{"name", Sysname()},
          {"database_id", SqlType::Int()},
          {"source_database_id", SqlType::Int()},
          {"owner_sid", {TypeId::kVarBinary, 85, 0, 0}},
          {"create_date", SqlType::DateTime()},
          {"compatibility_level", TinyInt()},
          {"collation_name", Sysname()},
          {"user_access", TinyInt()},
          {"user_access_desc", SqlType::NVarChar(60)},
          {"is_read_only", SqlType::Bit()},
          {"is_auto_close_on", SqlType::Bit()},
          {"is_auto_shrink_on", SqlType::Bit()},
          {"state", TinyInt()},
          {"state_desc", SqlType::NVarChar(60)}};
}

// Every database is online, multi-user, read-write, at the level of the version the server
// reports (@@VERSION: 10.50, level 100).
Rows Databases(Context& ctx) {
  Rows rows;
  // The list of databases comes from the session's hooks and not from the catalogue; a session
  // without hooks sees an empty view and no error.
  if (!ctx.session->hooks) return rows;
  for (const auto& d : ctx.session->hooks->ListDatabases()) {
    // Follows DatabaseColumns by position. The NULLs carry the types of their columns, int for
    // source_database_id and varbinary(85) for owner_sid. user_access 0 goes with MULTI_USER and
    // state 0 with ONLINE.
    rows.push_back({Str(d.name), Int(d.database_id), NullInt(),
                    NullOf({TypeId::kVarBinary, 85, 0, 0}), Date(d.created), Tiny(100),
                    Str(kDatabaseCollation), Tiny(0), Text("MULTI_USER", SqlType::NVarChar(60)),
                    Bit(false), Bit(false), Bit(false), Tiny(0),
                    Text("ONLINE", SqlType::NVarChar(60))});
  }
  return rows;
}

Columns TypeColumns() {
  return {{"name", Sysname()},
          {"system_type_id", TinyInt()},
          {"user_type_id", SqlType::Int()},
          {"schema_id", SqlType::Int()},
          {"principal_id", SqlType::Int()},
          {"max_length", SmallInt()},
          {"precision", TinyInt()},
          {"scale", TinyInt()},
          {"collation_name", Sysname()},
          {"is_nullable", SqlType::Bit()},
          {"is_user_defined", SqlType::Bit()},
          {"is_assembly_type", SqlType::Bit()},
          {"default_object_id", SqlType::Int()},
          {"rule_object_id", SqlType::Int()},
          {"is_table_type", SqlType::Bit()}};
}

// The system types the engine stores, as sys.types lists them (schema sys). numeric shares
// decimal's storage under a type id of its own; sysname is nvarchar(128) NOT NULL.
struct SystemTypeRow {
  std::string_view name;
  int system_type_id;
  // Equal to system_type_id in each row but sysname's, which has 256 over nvarchar's 231. This is
  // the id that is unique in the table; system_type_id is not.
  int user_type_id;
  // In bytes and at the type's largest declared size, not max: nvarchar's 8000 stands for 4000
  // characters, and decimal's 17 is what ColumnMaxLength gives for a precision of 38.
  int max_length;
  int precision;
  int scale;
  // Decides whether collation_name shows the database collation or NULL.
  bool collated;
  bool nullable;
};

// The ids are visible to queries and are joined with those that SystemTypeId gives for columns and
// parameters, so the two must agree for a type to be found.
constexpr SystemTypeRow kSystemTypes[] = {
    {"image", 34, 34, 16, 0, 0, false, true},
    {"text", 35, 35, 16, 0, 0, true, true},
    {"uniqueidentifier", 36, 36, 16, 0, 0, false, true},
    {"tinyint", 48, 48, 1, 3, 0, false, true},
    {"smallint", 52, 52, 2, 5, 0, false, true},
    {"int", 56, 56, 4, 10, 0, false, true},
    {"smalldatetime", 58, 58, 4, 16, 0, false, true},
    {"real", 59, 59, 4, 24, 0, false, true},
    {"money", 60, 60, 8, 19, 4, false, true},
    {"datetime", 61, 61, 8, 23, 3, false, true},
    {"float", 62, 62, 8, 53, 0, false, true},
    {"ntext", 99, 99, 16, 0, 0, true, true},
    {"bit", 104, 104, 1, 1, 0, false, true},
    {"decimal", 106, 106, 17, 38, 38, false, true},
    {"numeric", 108, 108, 17, 38, 38, false, true},
    {"smallmoney", 122, 122, 4, 10, 4, false, true},
    {"bigint", 127, 127, 8, 19, 0, false, true},
    {"varbinary", 165, 165, 8000, 0, 0, false, true},
    {"varchar", 167, 167, 8000, 0, 0, true, true},
    {"binary", 173, 173, 8000, 0, 0, false, true},
    {"char", 175, 175, 8000, 0, 0, true, true},
    {"nvarchar", 231, 231, 8000, 0, 0, true, true},
    {"nchar", 239, 239, 8000, 0, 0, true, true},
    {"sysname", 231, 256, 256, 0, 0, true, false},
};

// The context is unused because the rows come from kSystemTypes alone; the parameter remains so
// that the function fits ViewEntry::rows.
Rows Types(Context&) {
  Rows rows;
  for (const SystemTypeRow& t : kSystemTypes) {
    rows.push_back({Str(std::string(t.name)), Tiny(t.system_type_id), Int(t.user_type_id), Int(4),
                    NullInt(), Small(t.max_length), Tiny(t.precision), Tiny(t.scale),
                    t.collated ? Str(kDatabaseCollation) : NullName(), Bit(t.nullable), Bit(false),
                    Bit(false), Int(0), Int(0), Bit(false)});
  }
  return rows;
}

Columns ParameterColumns() {
  return {{"object_id", SqlType::Int()},
          {"name", Sysname()},
          {"parameter_id", SqlType::Int()},
          {"system_type_id", TinyInt()},
          {"user_type_id", SqlType::Int()},
          {"max_length", SmallInt()},
          {"precision", TinyInt()},
          {"scale", TinyInt()},
          {"is_output", SqlType::Bit()},
          {"is_cursor_ref", SqlType::Bit()},
          {"has_default_value", SqlType::Bit()},
          {"is_xml_document", SqlType::Bit()}};
}

// A scalar function's return value is parameter 0, named ''. Defaults of Transact-SQL
// parameters are not kept here (has_default_value is 0); they live in the module's text.
Rows Parameters(Context& ctx) {
  Rows rows;
  // Writes one row in the order of ParameterColumns, for return values and declared parameters
  // alike. As in ColumnRows, one type number fills both type id columns.
  auto add = [&](int object_id, const std::string& name, int id, const SqlType& t, bool output) {
    int st = SystemTypeId(t);
    rows.push_back({Int(object_id), Str(name), Int(id), Tiny(st), Int(st),
                    Small(ColumnMaxLength(t)), Tiny(TypePrecision(t)), Tiny(TypeScale(t)),
                    Bit(output), Bit(false), Bit(false), Bit(false)});
  };
  for (const auto& [id, o] : ctx.catalog().objects()) {
    // An object without a return type yields no value here and so gets no row 0. The return value
    // is marked as output.
    if (std::optional<SqlType> r = RoutineReturnType(ctx, o)) add(id, "", 0, *r, true);
    // Starts again for each object, and the return value does not advance it. A scalar function
    // with two parameters gives ids 0, 1, 2 and a procedure with two gives 1, 2.
    int n = 0;
    for (const RoutineParameter& p : RoutineParameters(ctx, o))
      add(id, p.name, ++n, p.type, p.output);
  }
  return rows;
}

// Joins each name to its pair of functions. The two must agree on the number, order and types of
// the columns, because rows are bare lists of values matched to columns by position. An entry here
// is what makes a sys view known to FindSystemView.
constexpr ViewEntry kViews[] = {
    {"sys", "objects", ObjectColumns, AllObjects},
    {"sys", "all_objects", ObjectColumns, AllObjects},
    {"sys", "tables", ObjectColumns, ObjectsOfType<ObjectType::kTable>},
    {"sys", "views", ObjectColumns, ObjectsOfType<ObjectType::kView>},
    {"sys", "procedures", ProcedureColumns, Procedures},
    {"sys", "triggers", TriggerColumns, Triggers},
    {"sys", "key_constraints", KeyConstraintColumns, KeyConstraints},
    {"sys", "default_constraints", DefaultConstraintColumns, DefaultConstraints},
    {"sys", "check_constraints", CheckConstraintColumns, CheckConstraints},
    {"sys", "columns", ColumnColumns, ColumnRows},
    {"sys", "indexes", IndexColumns, Indexes},
    {"sys", "index_columns", IndexColumnColumns, IndexColumnRows},
    {"sys", "foreign_keys", ForeignKeyColumns, ForeignKeys},
    {"sys", "foreign_key_columns", ForeignKeyColumnColumns, ForeignKeyColumnRows},
    {"sys", "sql_modules", SqlModuleColumns, SqlModules},
    {"sys", "schemas", SchemaColumns, Schemas},
    {"sys", "databases", DatabaseColumns, Databases},
    {"sys", "types", TypeColumns, Types},
    {"sys", "parameters", ParameterColumns, Parameters},
};

// Schema and name must both match, and the first match wins. The pointer returned leads into the
// span's own storage, so that storage must outlive its use.
const ViewEntry* FindIn(std::span<const ViewEntry> views, const ast::ObjectName& name) {
  for (const ViewEntry& v : views) {
    if (Is(name.schema, v.schema) && Is(name.name, v.name)) return &v;
  }
  return nullptr;
}

}  // namespace

// Returns false and leaves out untouched when the name is not a catalogue view. On success it
// appends the columns, so out should arrive with empty lists, and it stores the rows function
// without running it.
bool FindSystemView(const ast::ObjectName& name, SystemView* out) {
  // A catalogue view is found only by its qualified name: sys.objects matches, while a bare
  // objects does not.
  if (name.schema.empty()) return false;
  const ViewEntry* v = FindIn(kViews, name);
  if (!v) v = FindIn(InformationSchemaViews(), name);
  if (!v) return false;
  for (auto& [n, t] : v->columns()) {
    out->column_names.push_back(n);
    out->column_types.push_back(t);
  }
  // Only the function pointer is kept. The rows are computed when the generator is called, from
  // the catalogue as it stands then.
  out->generator = v->rows;
  return true;
}

}  // namespace engine
