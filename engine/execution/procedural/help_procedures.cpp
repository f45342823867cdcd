// sp_help, sp_helptext and sp_rename: what a client asks of the catalogue by procedure. They read
// (or, for sp_rename, change) the catalogue in one atomic statement and return 0, or raise their
// error and return 1.
#include <array>

#include "engine/common/ascii.h"
#include "engine/execution/binding/binder.h"
#include "engine/execution/binding/catalog_facts.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/types/operations.h"

namespace engine {

namespace {

// Handed to RunSystemProcedure as the code for a failed call. Help, HelpText and Rename themselves
// either return 0 or throw.
constexpr int kFailed = 1;

// The type of every name column here. Headings and values both take it from this function, so the
// two cannot drift apart.
SqlType Name128() {
  return SqlType::NVarChar(128);
}

Value Name(std::string s) {
  return Value::String(std::move(s), Name128());
}

// sp_help's Object_type / Type text of an object.
std::string_view HelpTypeName(ObjectType t) {
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when ObjectType grows. A value outside the enumeration gives an empty text.
  switch (t) {
    case ObjectType::kTable:
      return "user table";
    case ObjectType::kView:
      return "view";
    case ObjectType::kScalarFunction:
      return "scalar function";
    case ObjectType::kProcedure:
      return "stored procedure";
    case ObjectType::kTrigger:
      return "trigger";
    case ObjectType::kPrimaryKey:
      return "primary key cns";
    case ObjectType::kUniqueConstraint:
      return "unique key cns";
    case ObjectType::kForeignKey:
      return "foreign key cns";
    case ObjectType::kDefault:
      return "default (maybe cns)";
    case ObjectType::kCheck:
      return "check cns";
  }
  return "";
}

// Sends one result set.
void Send(SessionState& ss, const std::vector<ColumnInfo>& columns,
          const std::vector<std::vector<Value>>& rows) {
  // The headings go out even when there are no rows, so an empty list still reaches the client as
  // a result set.
  ss.sink->BeginResultSet(columns);
  for (const auto& r : rows) ss.sink->Row(r);
  ss.sink->EndResultSet();
}

// An argument that was not supplied and one given as NULL both become nullopt, so the callers
// treat them alike. An empty string stays a value.
std::optional<std::string> TextOf(const std::optional<Value>& v) {
  if (!v || v->is_null()) return std::nullopt;
  return PrintText(*v);
}

// The object @objname names in the current database; 15009 when there is none.
const ObjectInfo& NamedObject(Context& ctx, const std::string& name) {
  // The result refers to the object the catalogue lookup found, not to a copy. Callers use it
  // inside the Atomic call that looked it up and copy out what they need later.
  const ObjectInfo* o = FindObjectByMultipartName(ctx.catalog(), name);
  if (!o) throw errors::ObjectNotInDatabase(name, ctx.catalog().database_name());
  return *o;
}

// A number as sp_help shows precision and scale: char(5), blank for types without one.
Value Char5(std::optional<int> n) {
  // Padding to exactly five characters matches the char(5) heading: 10 becomes "10" and three
  // blanks, and nullopt becomes five blanks. resize would also cut a longer number, but precisions
  // and scales are far shorter.
  std::string s = n ? std::to_string(*n) : "";
  s.resize(5, ' ');
  return Value::String(s, {TypeId::kChar, 5, 0, 0});
}

void HelpTableColumns(SessionState& ss, const TableDef& t) {
  SqlType v35 = SqlType::VarChar(35);
  std::vector<std::vector<Value>> rows;
  for (const ColumnDef& c : t.columns) {
    bool num = c.type.IsNumeric();
    bool chars = c.type.IsCharacter() || c.type.IsBinary();
    // Only char, nchar and binary count as fixed length. FixedLenNullInSource says yes for these
    // when the column is also nullable.
    bool fixed =
        c.type.id == TypeId::kChar || c.type.id == TypeId::kNChar || c.type.id == TypeId::kBinary;
    // The ten values must stay in the order of the headings passed to Send below. A nullable
    // decimal(10,2) shows Prec 10, Scale 2 and "(n/a)" in both blank-related columns, while a
    // nullable char(10) shows blank Prec and Scale, then "no" and "yes". Approximate numerics have
    // a precision but a blank scale.
    rows.push_back(
        {Name(c.name), Name(TypeBaseName(c.type)), Value::String("no", v35),
         Value::Int(ColumnMaxLength(c.type)),
         Char5(num ? std::optional<int>(TypePrecision(c.type)) : std::nullopt),
         Char5(num && !c.type.IsApproxNumeric() ? std::optional<int>(c.type.scale) : std::nullopt),
         Value::String(c.nullable ? "yes" : "no", v35), Value::String(chars ? "no" : "(n/a)", v35),
         Value::String(chars ? (fixed && c.nullable ? "yes" : "no") : "(n/a)", v35),
         c.type.IsCharacter() ? Name(kDatabaseCollation) : Value::Null(Name128())});
  }
  Send(ss,
       {{"Column_name", Name128()},
        {"Type", Name128()},
        {"Computed", v35},
        {"Length", SqlType::Int()},
        {"Prec", {TypeId::kChar, 5, 0, 0}},
        {"Scale", {TypeId::kChar, 5, 0, 0}},
        {"Nullable", v35},
        {"TrimTrailingBlanks", v35},
        {"FixedLenNullInSource", v35},
        {"Collation", Name128()}},
       rows);
}

void HelpTableIdentity(SessionState& ss, const TableDef& t) {
  SqlType num = SqlType::Decimal(38, 0);
  // The row for a table without an identity column. It is replaced as a whole below when there is
  // one, so exactly one row is sent in either case.
  std::vector<Value> row = {Name("No identity column defined."), Value::Null(num), Value::Null(num),
                            Value::Null(SqlType::Int())};
  // A negative position means that no column is an identity, so it must be tested before it is
  // used as an index.
  int pos = t.IdentityPos();
  if (pos >= 0) {
    const ColumnDef& c = t.columns[static_cast<size_t>(pos)];
    // Seed and increment are converted from integers to the decimal(38,0) that the headings
    // declare.
    row = {Name(c.name), ConvertValue(Value::Int(c.seed), num),
           ConvertValue(Value::Int(c.increment), num), Value::Int(0)};
  }
  Send(ss,
       {{"Identity", Name128()},
        {"Seed", num},
        {"Increment", num},
        {"Not For Replication", SqlType::Int()}},
       {row});
}

void HelpParameters(SessionState& ss, Context& ctx, const ObjectInfo& o) {
  std::vector<RoutineParameter> params = RoutineParameters(ctx, o);
  // Without parameters no result set is sent at all, unlike the identity result, which is sent for
  // every table.
  if (params.empty()) return;
  std::vector<std::vector<Value>> rows;
  int n = 0;
  for (const RoutineParameter& p : params) {
    // Param_order comes from the pre-increment of n, so the first parameter is number 1. The order
    // is the one RoutineParameters returns.
    rows.push_back({Name(p.name), Name(TypeBaseName(p.type)),
                    Value::Integer(TypeId::kSmallInt, ColumnMaxLength(p.type)),
                    Value::Int(TypePrecision(p.type)), Value::Int(TypeScale(p.type)),
                    Value::Integer(TypeId::kSmallInt, ++n),
                    p.type.IsCharacter() ? Name(kDatabaseCollation) : Value::Null(Name128())});
  }
  Send(ss,
       {{"Parameter_name", Name128()},
        {"Type", Name128()},
        {"Length", SqlType::Of(TypeId::kSmallInt)},
        {"Prec", SqlType::Int()},
        {"Scale", SqlType::Int()},
        {"Param_order", SqlType::Of(TypeId::kSmallInt)},
        {"Collation", Name128()}},
       rows);
}

// sp_help [@objname]: without a name, every object (Name, Owner, Object_type); with one, the
// object (Name, Owner, Type, Created_datetime), then for a table its columns and identity, for
// a procedure or function its parameters.
int Help(Interpreter& caller, const ast::ExecStmt& s) {
  // The position of a name in this array is the index of its argument in what
  // BindProcedureArguments returns, hence the [0] on the next statement.
  static constexpr std::array<std::string_view, 1> kNames = {"@objname"};
  std::optional<std::string> name = TextOf(BindProcedureArguments(caller, s, "sp_help", kNames)[0]);
  Context& ctx = caller.ctx();
  SessionState& ss = *ctx.session;
  // All result sets are produced inside one read, so the object, its columns and its identity come
  // from the same state of the catalogue.
  caller.Atomic(Interpreter::Access::kRead, [&] {
    if (!name) {
      std::vector<std::vector<Value>> rows;
      for (const auto& [id, o] : ctx.catalog().objects()) {
        rows.push_back({Name(o.name), Name("dbo"),
                        Value::String(std::string(HelpTypeName(o.type)), SqlType::NVarChar(31))});
      }
      Send(ss, {{"Name", Name128()}, {"Owner", Name128()}, {"Object_type", SqlType::NVarChar(31)}},
           rows);
      return;
    }
    // The lookup comes before the first Send, so an unknown name raises its error without a
    // partial result before it.
    const ObjectInfo& o = NamedObject(ctx, *name);
    Send(ss,
         {{"Name", Name128()},
          {"Owner", Name128()},
          {"Type", SqlType::NVarChar(31)},
          {"Created_datetime", SqlType::DateTime()}},
         {{Name(o.name), Name("dbo"),
           Value::String(std::string(HelpTypeName(o.type)), SqlType::NVarChar(31)),
           Value::DateTime(o.created)}});
    // TableById decides between the two forms: an object without a table definition goes to
    // HelpParameters, which stays silent if there are no parameters.
    if (const TableDef* t = ctx.catalog().TableById(o.object_id)) {
      HelpTableColumns(ss, *t);
      HelpTableIdentity(ss, *t);
    } else {
      HelpParameters(ss, ctx, o);
    }
  });
  return 0;
}

constexpr int64_t kHelpTextLine = 255;

// sp_helptext @objname: the module's text in rows of at most 255 characters, a row ending where
// a line of the text ends.
int HelpText(Interpreter& caller, const ast::ExecStmt& s) {
  static constexpr std::array<std::string_view, 2> kNames = {"@objname", "@columnname"};
  auto args = BindProcedureArguments(caller, s, "sp_helptext", kNames);
  std::optional<std::string> name = TextOf(args[0]);
  if (!name) throw errors::ParameterNotSupplied("sp_helptext", "@objname");
  Context& ctx = caller.ctx();
  // The definition is copied out of the catalogue here, so cutting it into rows and sending them
  // can wait until the read has ended.
  std::string text;
  caller.Atomic(Interpreter::Access::kRead, [&] {
    const ObjectInfo& o = NamedObject(ctx, *name);
    // Only these four kinds are answered with their definition. Tables and constraints exist as
    // objects but raise the error for an object without text.
    if (o.type != ObjectType::kView && o.type != ObjectType::kScalarFunction &&
        o.type != ObjectType::kProcedure && o.type != ObjectType::kTrigger) {
      throw errors::NoTextForObject(*name);
    }
    text = o.definition;
  });
  std::vector<std::vector<Value>> rows;
  SqlType row_type = SqlType::NVarChar(static_cast<int32_t>(kHelpTextLine));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The newline stays with the line it ends, so joining the rows gives back the definition
    // unchanged. A last line without a newline runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, end - start);
    // A line longer than the limit is cut into several rows: 600 characters give rows of 255, 255
    // and 90. An empty line still holds its newline and so gets a row of its own. An empty
    // definition gives no rows.
    for (int64_t from = 0, n = CharLength(line); from < n; from += kHelpTextLine) {
      rows.push_back({Value::String(CharSubstr(line, from, kHelpTextLine), row_type)});
    }
    start = end;
  }
  Send(*ctx.session, {{"Text", row_type}}, rows);
  return 0;
}

// sp_rename @objname, @newname [, @objtype]: an object (OBJECT or no type), a column
// ('table.column', COLUMN) or an index ('table.index', INDEX). The caution that names may be
// used elsewhere comes first, as an informational message.
int Rename(Interpreter& caller, const ast::ExecStmt& s) {
  static constexpr std::array<std::string_view, 3> kNames = {"@objname", "@newname", "@objtype"};
  auto args = BindProcedureArguments(caller, s, "sp_rename", kNames);
  std::optional<std::string> objname = TextOf(args[0]);
  std::optional<std::string> newname = TextOf(args[1]);
  if (!objname) throw errors::ParameterNotSupplied("sp_rename", "@objname");
  if (!newname) throw errors::ParameterNotSupplied("sp_rename", "@newname");
  // Upper case lets 'column' match COLUMN. A missing or NULL type becomes the empty string, which
  // is handled as OBJECT below.
  std::string objtype = UpperAscii(TextOf(args[2]).value_or(""));
  if (!objtype.empty() && objtype != "OBJECT" && objtype != "COLUMN" && objtype != "INDEX") {
    throw errors::RenameTypeUnrecognized(objtype);
  }
  Context& ctx = caller.ctx();
  // The lookups, the checks for a used name and the change share one write statement, so no other
  // writer can take the name in between, and an error leaves the catalogue as it was.
  caller.Atomic(Interpreter::Access::kWrite, [&] {
    Catalog& cat = ctx.catalog();
    if (objtype.empty() || objtype == "OBJECT") {
      const ObjectInfo* o = FindObjectByMultipartName(cat, *objname);
      if (!o) throw errors::RenameTargetAmbiguous(objtype);
      // Finding the object itself under the new name is no clash, so a rename to a name that
      // resolves to the same object is allowed.
      if (const ObjectInfo* other = cat.FindObject(*newname); other && other != o) {
        throw errors::RenameNameInUse(*newname, "object");
      }
      ctx.session->sink->Message(errors::RenameCaution().message());
      cat.RenameObject(o->object_id, *newname);
      return;
    }
    // The last part is the column or index and the parts before it name the table: 'dbo.t.c'
    // splits into item c and table name dbo.t. A single part names no table and is refused.
    std::vector<std::string> parts = SplitMultipartName(*objname);
    if (parts.size() < 2) throw errors::RenameTargetAmbiguous(objtype);
    std::string item = parts.back();
    parts.pop_back();
    std::string table_name;
    for (const auto& p : parts) table_name += (table_name.empty() ? "" : ".") + p;
    const ObjectInfo* to = FindObjectByMultipartName(cat, table_name);
    const TableDef* t = to ? cat.TableById(to->object_id) : nullptr;
    if (!t) throw errors::RenameTargetAmbiguous(objtype);
    // The changes are made to a copy. The stored definition stays as it is until SaveTable, so an
    // error thrown on the way needs no undoing.
    TableDef def = *t;
    if (objtype == "COLUMN") {
      int pos = def.ColumnPos(item);
      if (pos < 0) throw errors::RenameTargetAmbiguous(objtype);
      int other = def.ColumnPos(*newname);
      // A match at the same position is the column being renamed, not a second one.
      if (other >= 0 && other != pos) throw errors::RenameNameInUse(*newname, "COLUMN");
      // Checks name their columns in their text: they follow the new name.
      for (CheckDef& ck : def.checks) ck.sql = RenameIdentifier(ck.sql, item, *newname);
      def.columns[static_cast<size_t>(pos)].name = *newname;
    } else {
      IndexDef* ix = nullptr;
      for (auto& candidate : def.indexes) {
        if (CompareText(candidate.name, item) == 0) ix = &candidate;
      }
      if (!ix) throw errors::RenameTargetAmbiguous(objtype);
      const IndexDef* other = def.FindIndex(*newname);
      if (other && other != ix) throw errors::RenameNameInUse(*newname, "INDEX");
      // An index that belongs to a constraint is renamed through the constraint's object, so its
      // new name must also be free among all objects. The early return skips SaveTable, because
      // the local copy holds no change in this case.
      if (ix->constraint_object_id) {
        if (const ObjectInfo* o = cat.FindObject(*newname);
            o && o->object_id != ix->constraint_object_id) {
          throw errors::RenameNameInUse(*newname, "object");
        }
        ctx.session->sink->Message(errors::RenameCaution().message());
        cat.RenameObject(ix->constraint_object_id, *newname);
        return;
      }
      ix->name = *newname;
    }
    ctx.session->sink->Message(errors::RenameCaution().message());
    cat.SaveTable(def, ctx.session->Now());
  });
  return 0;
}

}  // namespace

// Returns nullopt when the procedure is none of the three, which tells the caller that nothing was
// run. The names are matched with CompareText, and the chosen function runs under
// RunSystemProcedure, which gets the failure code.
std::optional<int> ExecHelpProcedure(Interpreter& caller, const ast::ExecStmt& s) {
  int (*run)(Interpreter&, const ast::ExecStmt&) = nullptr;
  if (CompareText(s.procedure.name, "sp_help") == 0) run = Help;
  if (CompareText(s.procedure.name, "sp_helptext") == 0) run = HelpText;
  if (CompareText(s.procedure.name, "sp_rename") == 0) run = Rename;
  if (!run) return std::nullopt;
  return RunSystemProcedure(caller, s, run, kFailed);
}

}  // namespace engine
