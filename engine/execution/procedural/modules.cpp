// Views, scalar functions, procedures and triggers: creating them (with the checks SQL Server
// makes when it compiles them), and the definitions parsed once per text.
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/prepared.h"
#include "engine/execution/procedural/triggers.h"
#include "engine/execution/statements/dml_common.h"
#include "engine/execution/statements/view_dml.h"
#include "engine/parser/parser.h"

namespace engine {

// The entry is found by object id, which ALTER keeps, so the stored definition text is what shows
// that the module has changed since it was last parsed. The caller gets a reference to the cached
// entry, not a copy.
ModuleEntry& DatabaseHandle::Module(const ObjectInfo& o) {
  ModuleEntry& m = modules[o.object_id];
  if (!m.batch || m.definition != o.definition) {
    m.definition = o.definition;
    // A new batch is allocated rather than the old one overwritten, so a caller still holding the
    // previous shared pointer (as BindView does) keeps a whole tree.
    m.batch = std::make_shared<ast::Batch>(ParseBatch(o.definition, o.quoted_identifier));
    // Plans are keyed by AST node address. Once the tree is replaced those addresses mean nothing,
    // or may be taken by new nodes, so the plans must go with it.
    m.plans.reset();
  }
  return m;
}

namespace {

// Binds every statement of a routine body the way SQL Server compiles it: a column missing from
// an existing table fails now (207); a table that does not exist yet is resolved when the code
// runs (deferred name resolution).
void Validate(Context& ctx, VariableTable& vars, const ast::Stmt* st);

void ValidateList(Context& ctx, VariableTable& vars, const std::vector<ast::StmtPtr>& list) {
  for (const auto& s : list) Validate(ctx, vars, s.get());
}

// A swallowed error ends the check of this one statement or expression; the caller goes on to the
// next. Mistakes that binding would have met after a missing table therefore stay unseen until the
// code runs.
template <class F>
void Deferred(F&& f) {
  try {
    f();
  } catch (const SqlError& e) {
    // Resolved when the code runs: a missing table (208), a view a statement cannot modify
    // (4403, 4405, 4406, 4426, 4427: the view may change, or gain an INSTEAD OF trigger, by then).
    switch (e.number()) {
      // For example, a procedure that selects from a table not yet created gets 208 here and is
      // still created, while a wrong column of an existing table gives 207, which falls to the
      // default and is thrown on.
      case 208:
      case 4403:
      case 4405:
      case 4406:
      case 4426:
      case 4427:
        return;
      default:
        break;
    }
    // The bare throw passes on the exception that was caught, not a copy of it.
    throw;
  }
}

// Null stands for an omitted part, such as the value of a RETURN without one, and passes.
void ValidateExpr(Context& ctx, VariableTable& vars, const ast::Expr* e) {
  if (!e) return;
  Deferred([&] {
    Binder b(ctx, vars);
    b.BindExpr(*e, nullptr);
  });
}

// The prepared statements are thrown away: preparing serves here to raise binding errors. Kinds
// without a case, PRINT and RAISERROR among them, pass unchecked. The variables of the body must
// already be in `vars`, or a use of one would not bind.
void Validate(Context& ctx, VariableTable& vars, const ast::Stmt* st) {
  if (!st) return;
  switch (st->kind()) {
    case ast::StmtKind::kSelect:
      Deferred([&] { PrepareSelect(ctx, vars, st->As<ast::SelectStmt>()); });
      break;
    case ast::StmtKind::kInsert:
      Deferred([&] { PrepareInsert(ctx, vars, st->As<ast::InsertStmt>()); });
      break;
    case ast::StmtKind::kUpdate:
      Deferred([&] { PrepareUpdate(ctx, vars, st->As<ast::UpdateStmt>()); });
      break;
    case ast::StmtKind::kDelete:
      Deferred([&] { PrepareDelete(ctx, vars, st->As<ast::DeleteStmt>()); });
      break;
    case ast::StmtKind::kMerge:
      Deferred([&] { PrepareMerge(ctx, vars, st->As<ast::MergeStmt>()); });
      break;
    case ast::StmtKind::kBlock:
      ValidateList(ctx, vars, st->As<ast::BlockStmt>().body);
      break;
    case ast::StmtKind::kIf: {
      const auto& i = st->As<ast::IfStmt>();
      ValidateExpr(ctx, vars, i.condition.get());
      // No condition is evaluated here, so both branches are checked whichever would run. A
      // missing ELSE arrives as null and is accepted.
      Validate(ctx, vars, i.then_stmt.get());
      Validate(ctx, vars, i.else_stmt.get());
      break;
    }
    case ast::StmtKind::kWhile: {
      const auto& w = st->As<ast::WhileStmt>();
      ValidateExpr(ctx, vars, w.condition.get());
      Validate(ctx, vars, w.body.get());
      break;
    }
    case ast::StmtKind::kTryCatch:
      ValidateList(ctx, vars, st->As<ast::TryCatchStmt>().try_body);
      ValidateList(ctx, vars, st->As<ast::TryCatchStmt>().catch_body);
      break;
    case ast::StmtKind::kSetVariable: {
      // A cursor variable's value is a cursor (a definition, a name or another variable).
      const auto& set = st->As<ast::SetVariableStmt>();
      // This relies on DeclareOne or DeclareParams having entered the cursor variables under the
      // same CollationKey; without that a cursor source would be bound as a scalar expression.
      if (!vars.cursors.count(CollationKey(set.name))) ValidateExpr(ctx, vars, set.value.get());
      break;
    }
    case ast::StmtKind::kReturn:
      ValidateExpr(ctx, vars, st->As<ast::ReturnStmt>().value.get());
      break;
    case ast::StmtKind::kDeclareCursor:
      Deferred([&] {
        Binder b(ctx, vars);
        b.BindQuery(*st->As<ast::DeclareCursorStmt>().query, nullptr);
      });
      break;
    default:
      break;
  }
}

void DeclareAll(VariableTable& vars, const std::vector<ast::StmtPtr>& body);

// Nested statements are searched too, because a variable belongs to the whole body and not to its
// block. One declared in the THEN branch and again in the ELSE branch is thus a duplicate and
// throws.
void DeclareOne(VariableTable& vars, const ast::Stmt* st) {
  if (!st) return;
  switch (st->kind()) {
    case ast::StmtKind::kDeclare:
      for (const auto& d : st->As<ast::DeclareStmt>().vars) {
        // A table variable is known by name; its table exists only when the body runs.
        if (d.is_table) vars.tables.emplace(CollationKey(d.name), 0);
        // The null cursor means that the name is known but nothing is assigned yet; Validate looks
        // at the presence of the key alone.
        if (d.is_cursor) vars.cursors.emplace(CollationKey(d.name), nullptr);
        if (d.is_cursor || d.is_table) continue;
        // Parameters are declared before the body, so a local variable that repeats a parameter's
        // name is caught here as well.
        if (vars.Find(d.name) >= 0) throw errors::VariableAlreadyDeclared(d.name);
        std::optional<SqlType> t = SqlType::FromName(d.type.name, d.type.args);
        if (!t) throw errors::TypeNotFound(d.type.name);
        vars.Declare(d.name, *t);
      }
      break;
    case ast::StmtKind::kBlock:
      DeclareAll(vars, st->As<ast::BlockStmt>().body);
      break;
    case ast::StmtKind::kIf:
      DeclareOne(vars, st->As<ast::IfStmt>().then_stmt.get());
      DeclareOne(vars, st->As<ast::IfStmt>().else_stmt.get());
      break;
    case ast::StmtKind::kWhile:
      DeclareOne(vars, st->As<ast::WhileStmt>().body.get());
      break;
    case ast::StmtKind::kTryCatch:
      DeclareAll(vars, st->As<ast::TryCatchStmt>().try_body);
      DeclareAll(vars, st->As<ast::TryCatchStmt>().catch_body);
      break;
    default:
      break;
  }
}

void DeclareAll(VariableTable& vars, const std::vector<ast::StmtPtr>& body) {
  for (const auto& s : body) DeclareOne(vars, s.get());
}

// Must run before DeclareAll: two parameters of one name then give the parameter error, and a
// local variable clashing with a parameter gives the variable error.
void DeclareParams(VariableTable& vars, const std::vector<ast::ParameterDef>& params) {
  for (const auto& p : params) {
    if (vars.Find(p.name) >= 0) {
      throw errors::ParameterAlreadyDeclared(p.name);
    }
    // Tested before the type lookup, in any letter case, since a cursor goes into `vars.cursors`
    // and has no SqlType to declare.
    if (UpperAscii(p.type.name) == "CURSOR") {  // CURSOR VARYING OUTPUT: a cursor variable
      vars.cursors.emplace(CollationKey(p.name), nullptr);
      continue;
    }
    std::optional<SqlType> t = SqlType::FromName(p.type.name, p.type.args);
    if (!t) throw errors::TypeNotFound(p.type.name);
    vars.Declare(p.name, *t);
  }
}

// A function changes nothing outside itself: 443 for a statement in its body that would (an
// INSERT, UPDATE or DELETE of anything but a table variable, PRINT, RAISERROR).
void RejectSideEffects(const std::vector<ast::StmtPtr>& body);

// Looks at the syntax tree alone and binds nothing, so it can run before parameters and variables
// are declared. It descends into both IF branches, loops and both TRY/CATCH lists, as a forbidden
// statement counts even where it might not be reached.
void RejectSideEffect(const ast::Stmt* st) {
  if (!st) return;
  auto is_variable = [](const ast::ObjectName& n) { return !n.name.empty() && n.name[0] == '@'; };
  switch (st->kind()) {
    case ast::StmtKind::kInsert:
      // The first character of the target decides: INSERT into @r passes, while INSERT into T or
      // #t throws.
      if (!is_variable(st->As<ast::InsertStmt>().table))
        throw errors::SideEffectInFunction("INSERT");
      break;
    case ast::StmtKind::kUpdate:
      if (!is_variable(st->As<ast::UpdateStmt>().target))
        throw errors::SideEffectInFunction("UPDATE");
      break;
    case ast::StmtKind::kDelete:
      if (!is_variable(st->As<ast::DeleteStmt>().target))
        throw errors::SideEffectInFunction("DELETE");
      break;
    case ast::StmtKind::kMerge:
      if (!is_variable(st->As<ast::MergeStmt>().target))
        throw errors::SideEffectInFunction("MERGE");
      break;
    case ast::StmtKind::kPrint:
      throw errors::SideEffectInFunction("PRINT");
    case ast::StmtKind::kRaiserror:
      throw errors::SideEffectInFunction("RAISERROR");
    case ast::StmtKind::kBlock:
      RejectSideEffects(st->As<ast::BlockStmt>().body);
      break;
    case ast::StmtKind::kIf:
      RejectSideEffect(st->As<ast::IfStmt>().then_stmt.get());
      RejectSideEffect(st->As<ast::IfStmt>().else_stmt.get());
      break;
    case ast::StmtKind::kWhile:
      RejectSideEffect(st->As<ast::WhileStmt>().body.get());
      break;
    case ast::StmtKind::kTryCatch:
      RejectSideEffects(st->As<ast::TryCatchStmt>().try_body);
      RejectSideEffects(st->As<ast::TryCatchStmt>().catch_body);
      break;
    default:
      break;
  }
}

void RejectSideEffects(const std::vector<ast::StmtPtr>& body) {
  for (const auto& s : body) RejectSideEffect(s.get());
}

// An explicit column list wins over the names of the query, which lets a view with such a list
// contain unnamed expressions. Without a list each column of the query must carry a name.
std::vector<std::string> ViewColumnNames(const ast::CreateViewStmt& v, const RowSource& src) {
  std::vector<std::string> names;
  if (!v.columns.empty()) {
    if (v.columns.size() != src.columns.size()) {
      throw errors::ViewFewerColumnsThanList(v.name.name);
    }
    names = v.columns;
  } else {
    for (size_t i = 0; i < src.columns.size(); ++i) {
      if (src.columns[i].name.empty()) {
        // The message counts columns from 1: when the second column has no name, i is 1 and 2 is
        // reported.
        throw errors::ViewColumnWithoutName(static_cast<int>(i + 1));
      }
      names.push_back(src.columns[i].name);
    }
  }
  // Each name is compared with those before it, so a pair is tested once; three names give the
  // pairs (1,0), (2,0) and (2,1). Listed names and names taken from the query are both checked.
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (CompareText(names[i], names[j]) == 0) {
        throw errors::ViewColumnNameRepeated(names[i], v.name.name);
      }
    }
  }
  return names;
}

// The rules of an INSTEAD OF trigger on `target`: one per action on a table or view (2111), none
// on a view WITH CHECK OPTION (2112), no INSTEAD OF DELETE or UPDATE on a table whose foreign key
// cascades (2113). `self`: the trigger ALTER TRIGGER changes, 0 for CREATE.
void CheckInsteadOf(Context& ctx, const ast::CreateTriggerStmt& t, const TableDef& target,
                    const ObjectInfo* view, int self) {
  const std::string object = "dbo." + target.name;
  if (view) {
    // CHECK OPTION is kept nowhere but in the view's text here, so the definition is parsed again,
    // under the QUOTED_IDENTIFIER setting it was created with.
    ast::Batch def = ParseBatch(view->definition, view->quoted_identifier);
    if (def.statements.at(0)->As<ast::CreateViewStmt>().check_option) {
      throw errors::InsteadOfTriggerOnCheckOptionView(t.name.name, object);
    }
  } else {
    for (const auto& fk : target.foreign_keys) {
      for (auto e : t.events) {
        // Only the matching pair conflicts: a key with an ON DELETE action stops an INSTEAD OF
        // DELETE trigger but not an INSTEAD OF UPDATE one, and INSERT never conflicts.
        if ((e == ast::TriggerEvent::kDelete && fk.on_delete != FkAction::kNoAction) ||
            (e == ast::TriggerEvent::kUpdate && fk.on_update != FkAction::kNoAction)) {
          throw errors::InsteadOfTriggerWithCascade(t.name.name, object);
        }
      }
    }
  }
  // Indexed by the numeric value of TriggerEvent, so the order of the names must follow that enum.
  static constexpr std::string_view kEvents[] = {"INSERT", "UPDATE", "DELETE"};
  for (auto e : t.events) {
    const ObjectInfo* other = InsteadOfTrigger(ctx, target.object_id, e);
    // When ALTER changes trigger 7, finding 7 itself is no conflict, but finding 9 is.
    if (other && other->object_id != self) {
      throw errors::InsteadOfTriggerExists(t.name.name, view ? "view" : "table", object,
                                           kEvents[static_cast<int>(e)]);
    }
  }
}

}  // namespace

// The reference points into the cached batch and holds no share of it, so it must not be kept past
// a reparse of the module. `o` must be a view, whose definition has CREATE VIEW as its first
// statement.
const ast::QueryExpr& ViewQuery(Context& ctx, const ObjectInfo& o) {
  return *ctx.db().Module(o).batch->statements.at(0)->As<ast::CreateViewStmt>().query;
}

std::unique_ptr<RowSource> BindView(Binder& binder, const ObjectInfo& o,
                                    std::vector<std::string>* names) {
  ModuleEntry& m = binder.ctx().db().Module(o);
  // This copy of the shared pointer keeps the tree alive while it is bound, even if the cached
  // entry is given a new batch meanwhile.
  std::shared_ptr<ast::Batch> batch = m.batch;
  const auto& v = batch->statements.at(0)->As<ast::CreateViewStmt>();
  std::unique_ptr<RowSource> src = binder.BindQuery(*v.query, nullptr);
  // The view keeps the columns it had when created: a `*` does not pick up columns added to its
  // tables later.
  std::optional<std::vector<std::string>> kept = binder.ctx().catalog().ViewColumns(o.object_id);
  if (kept) {
    // Columns are matched by position. A view created with 2 columns whose query now yields 3 is
    // cut back to the first 2; if the query now yields 1, the view can no longer be bound and this
    // throws.
    if (src->columns.size() < kept->size()) {
      throw errors::ViewMoreNamesThanColumns(o.name);
    }
    src->columns.resize(kept->size());
    *names = *kept;
    return src;
  }
  *names = ViewColumnNames(v, *src);
  return src;
}

// Works in three steps: the first switch collects what the kinds share, the second checks the body
// kind by kind, and the catalogue entry is written last. A function being created is the
// exception, being added before its check. Undoing a failed statement is left to
// Interpreter::Atomic, which this runs in.
void ExecCreateModule(Context& ctx, const ast::Stmt& s) {
  const ast::ObjectName* name = nullptr;
  bool alter = false;
  ObjectType type = ObjectType::kView;
  std::string definition;
  switch (s.kind()) {
    case ast::StmtKind::kCreateView:
      name = &s.As<ast::CreateViewStmt>().name;
      alter = s.As<ast::CreateViewStmt>().alter;
      definition = s.As<ast::CreateViewStmt>().definition;
      break;
    case ast::StmtKind::kCreateFunction:
      name = &s.As<ast::CreateFunctionStmt>().name;
      alter = s.As<ast::CreateFunctionStmt>().alter;
      definition = s.As<ast::CreateFunctionStmt>().definition;
      type = ObjectType::kScalarFunction;
      break;
    case ast::StmtKind::kCreateProcedure:
      name = &s.As<ast::CreateProcedureStmt>().name;
      alter = s.As<ast::CreateProcedureStmt>().alter;
      definition = s.As<ast::CreateProcedureStmt>().definition;
      type = ObjectType::kProcedure;
      break;
    case ast::StmtKind::kCreateTrigger:
      name = &s.As<ast::CreateTriggerStmt>().name;
      alter = s.As<ast::CreateTriggerStmt>().alter;
      definition = s.As<ast::CreateTriggerStmt>().definition;
      type = ObjectType::kTrigger;
      break;
    default:
      throw errors::Internal("not a module");
  }
  if (!name->schema.empty() && CompareText(name->schema, "dbo") != 0) {
    throw errors::SchemaNotFound(name->schema);
  }
  Catalog& cat = ctx.catalog();
  const ObjectInfo* existing = cat.FindObject(name->name);
  if (!alter && existing) throw errors::ObjectAlreadyExists(name->name);
  // ALTER must also name the right kind: ALTER PROCEDURE on a view's name fails just as for a name
  // that does not exist.
  if (alter && (!existing || existing->type != type)) throw errors::InvalidObjectName(name->name);

  ObjectInfo info;
  // ALTER keeps the id, the stored spelling of the name and the creation time; the id must stay
  // because triggers refer to their parent by it and the parsed definitions are cached under it.
  info.object_id = alter ? existing->object_id : cat.NewObjectId();
  info.name = alter ? existing->name : name->name;
  info.type = type;
  info.definition = definition;
  info.created = alter ? existing->created : ctx.session->Now();
  info.modified = ctx.session->Now();
  // The current settings are stored with the module, since later parses and runs use these and not
  // the options of the session that calls it.
  info.ansi_nulls = ctx.session->options.Has(SessionOptions::kAnsiNulls);
  info.quoted_identifier = ctx.session->options.Has(SessionOptions::kQuotedIdentifier);

  std::vector<std::string> view_columns;
  bool added = false;
  // The body is checked against a fresh variable table and context, so variables of the batch
  // issuing the CREATE are not visible in it. `local` points into `vars`, which must outlive it.
  VariableTable vars;
  Context local;
  local.session = ctx.session;
  local.vars = &vars.vars;
  switch (s.kind()) {
    case ast::StmtKind::kCreateView: {
      const auto& v = s.As<ast::CreateViewStmt>();
      Binder::CheckInnerOrderBy(*v.query);
      Binder b(local, vars);
      // Not wrapped in Deferred, unlike a procedure's statements: a view over a missing table
      // fails at once, as its column names have to be known now.
      std::unique_ptr<RowSource> src = b.BindQuery(*v.query, nullptr);
      view_columns = ViewColumnNames(v, *src);
      break;
    }
    case ast::StmtKind::kCreateFunction: {
      const auto& f = s.As<ast::CreateFunctionStmt>();
      if (!SqlType::FromName(f.returns.name, f.returns.args)) {
        throw errors::TypeNotFound(f.returns.name);
      }
      RejectSideEffects(f.body->body);
      DeclareParams(vars, f.params);
      DeclareAll(vars, f.body->body);
      // The function is in the catalogue while its body is checked, so that it may call itself
      // (a failed CREATE takes it out again with the rest of the statement).
      if (!alter) {
        // Passes a copy, because `info` is still read below; `added` then prevents a second
        // insertion at the end. ALTER skips this, its name being in the catalogue already.
        cat.AddModule(info);
        added = true;
      }
      ValidateList(local, vars, f.body->body);
      break;
    }
    case ast::StmtKind::kCreateProcedure: {
      const auto& p = s.As<ast::CreateProcedureStmt>();
      DeclareParams(vars, p.params);
      DeclareAll(vars, p.body);
      ValidateList(local, vars, p.body);
      break;
    }
    case ast::StmtKind::kCreateTrigger: {
      const auto& t = s.As<ast::CreateTriggerStmt>();
      const TableDef* table = cat.FindTable(t.table.name);
      // A view takes INSTEAD OF triggers only; its columns are what `inserted` and `deleted` hold.
      const ObjectInfo* view = table || !t.instead_of ? nullptr : FindView(ctx, t.table);
      // An AFTER trigger on a view ends here too, because the view is looked up only for INSTEAD
      // OF.
      if (!table && !view) {
        throw errors::TriggerTableInvalid(t.table.name);
      }
      TableDef view_shape;
      if (view) {
        // The shape is held outside this block because `table` points to it for the rest of the
        // case.
        view_shape = ViewShape(ctx, *view);
        table = &view_shape;
      }
      info.parent_id = table->object_id;
      if (t.instead_of) CheckInsteadOf(ctx, t, *table, view, alter ? existing->object_id : 0);
      std::vector<std::vector<Value>> none;
      // Binding needs the columns of `inserted` and `deleted`, not rows, so both share one empty
      // row set, with one false flag per column of the table.
      TriggerRows rows{table, &none, &none, std::vector<bool>(table->columns.size(), false)};
      // `rows` and `none` live only in this case, so `local` must not be used for binding after
      // it.
      local.trigger = &rows;
      DeclareAll(vars, t.body);
      ValidateList(local, vars, t.body);
      break;
    }
    default:
      break;
  }
  // The id is read before `info` is moved from, as SetViewColumns needs it after the module is in
  // the catalogue.
  int id = info.object_id;
  if (!added) cat.AddModule(std::move(info));
  // BindView reads these names back, which is what holds a `SELECT *` view to its original
  // columns; ALTER VIEW records a new set.
  if (type == ObjectType::kView) cat.SetViewColumns(id, view_columns);
}

}  // namespace engine
