// Calls of routines: scalar user functions inside expressions, EXEC of procedures (positional and
// named arguments, defaults, OUTPUT, return codes), EXEC of dynamic SQL and sp_executesql.
#include "engine/common/scope_guard.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/cursors.h"
#include "engine/execution/procedural/interpreter.h"
#include "engine/execution/procedural/temporary_tables.h"
#include "engine/parser/parser.h"

namespace engine {

namespace {

constexpr int kMaxNesting = 32;

PlanCache* RoutinePlans(ModuleEntry& m) {
  if (m.active > 0) return nullptr;  // a recursive call keeps plans of its own
  if (!m.plans) m.plans = std::make_shared<PlanCache>();
  return static_cast<PlanCache*>(m.plans.get());
}

// A procedure's CURSOR VARYING OUTPUT parameter (the parser lets CURSOR stand in no other form).
bool IsCursorParameter(const ast::ParameterDef& p) {
  return UpperAscii(p.type.name) == "CURSOR";
}

SqlType ParamType(const ast::ParameterDef& p) {
  std::optional<SqlType> t = SqlType::FromName(p.type.name, p.type.args);
  if (!t) throw errors::TypeNotFound(p.type.name);
  return *t;
}

// A call of a scalar user function. A function changes nothing and, within one statement run,
// reads one state of the database, so calls with the same argument values give the same result:
// the first few distinct argument lists of a run keep their results (a function of a constant,
// such as a date conversion of GETDATE(), then runs once, not once per row).
class UserFunctionExpr : public BoundExpr {
 public:
  UserFunctionExpr(SqlType t, int id, std::string n)
      : BoundExpr(BoundKind::kFunction, t), object_id(id), name(std::move(n)) {}

  Value Eval(Context& ctx) const override {
    std::vector<Value> vals;
    vals.reserve(args.size());
    for (const auto& a : args) vals.push_back(a->Eval(ctx));
    if (results_epoch_ != ctx.epoch) {
      results_epoch_ = ctx.epoch;
      results_.clear();
    }
    for (const auto& [given, result] : results_) {
      if (given == vals) return result;  // the same values of the same types
    }
    Value r = Call(ctx, vals);
    if (results_.size() < kResultsKept) results_.emplace_back(std::move(vals), r);
    return r;
  }

  int object_id;
  std::string name;

 private:
  static constexpr size_t kResultsKept = 8;

  Value Call(Context& ctx, const std::vector<Value>& vals) const {
    const ObjectInfo* o = ctx.catalog().ObjectById(object_id);
    if (!o) throw errors::InvalidObjectName(name);
    SessionState& s = *ctx.session;
    if (s.nest_level >= kMaxNesting) throw errors::NestingLevelExceeded();
    ModuleEntry& m = ctx.db().Module(*o);
    std::shared_ptr<ast::Batch> batch = m.batch;
    const auto& f = batch->statements.at(0)->As<ast::CreateFunctionStmt>();
    Interpreter interp(s, Interpreter::Mode::kFunction, false, RoutinePlans(m));
    interp.EnterModule(*o);
    for (size_t i = 0; i < f.params.size(); ++i) {
      SqlType pt = ParamType(f.params[i]);
      int idx = interp.vars().Declare(f.params[i].name, pt);
      interp.vars().vars[static_cast<size_t>(idx)].value = ConvertValue(vals[i], pt);
    }
    Value r;
    {
      ScopedIncrement active(m.active), nesting(s.nest_level);
      interp.Predeclare(f.body->body);
      r = interp.RunBody(f.body->body);
    }
    return ConvertValue(r, type);
  }

  mutable uint64_t results_epoch_ = 0;  // the statement run results_ belongs to
  mutable std::vector<std::pair<std::vector<Value>, Value>> results_;
};

}  // namespace

BoundExprPtr BindUserFunction(Binder& binder, const ObjectInfo& o, std::vector<BoundExprPtr> args) {
  ModuleEntry& m = binder.ctx().db().Module(o);
  const auto& f = m.batch->statements.at(0)->As<ast::CreateFunctionStmt>();
  std::string qualified = "dbo." + o.name;
  if (args.size() < f.params.size()) {
    throw errors::TooFewFunctionArguments(qualified);
  }
  if (args.size() > f.params.size()) {
    throw errors::TooManyFunctionArguments(qualified);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i]) continue;
    // DEFAULT: the parameter's default; a parameter without one is left without a value.
    if (!f.params[i].default_value) throw errors::TooFewFunctionArguments(qualified);
    args[i] = binder.BindExpr(*f.params[i].default_value, nullptr);
  }
  std::optional<SqlType> rt = SqlType::FromName(f.returns.name, f.returns.args);
  if (!rt) throw errors::TypeNotFound(f.returns.name);
  auto e = std::make_unique<UserFunctionExpr>(*rt, o.object_id, o.name);
  e->args = std::move(args);
  return e;
}

namespace {

// Runs a batch text in a scope of its own (EXEC (...), sp_executesql), with declared parameters.
void RunDynamic(Interpreter& caller, const std::string& text,
                const std::vector<std::pair<ast::VariableDecl*, Value>>& params,
                std::vector<std::pair<std::string, std::string>>* outputs) {
  SessionState& s = *caller.ctx().session;
  if (s.nest_level >= kMaxNesting) throw errors::NestingLevelExceeded();
  ast::Batch batch;
  try {
    batch = ParseBatch(text, s.options.Has(SessionOptions::kQuotedIdentifier));
  } catch (SqlError& e) {
    caller.Report(e);
    return;
  }
  Interpreter interp(s, Interpreter::Mode::kProcedure, caller.in_try());
  for (const auto& [decl, value] : params) {
    std::optional<SqlType> t = SqlType::FromName(decl->type.name, decl->type.args);
    if (!t) throw errors::TypeNotFound(decl->type.name);
    int idx = interp.vars().Declare(decl->name, *t);
    interp.vars().vars[static_cast<size_t>(idx)].value = ConvertValue(value, *t);
  }
  try {
    TemporaryTableScope temporaries(s);
    ScopedIncrement nesting(s.nest_level);
    interp.Predeclare(batch.statements);
    interp.RunBody(batch.statements);
  } catch (SqlError& e) {
    e.set_compile_time(false);  // the caller's TRY catches it
    if (caller.in_try() || e.aborts_batch()) throw;
    caller.Report(e);
    return;
  }
  if (outputs) {
    for (auto& [inner, outer] : *outputs) {
      int from = interp.vars().Find(inner);
      int to = caller.vars().Find(outer);
      if (from < 0 || to < 0) continue;
      Variable& v = caller.vars().vars[static_cast<size_t>(to)];
      v.value = ConvertValue(interp.vars().vars[static_cast<size_t>(from)].value, v.type);
    }
  }
}

void ExecSpExecuteSql(Interpreter& caller, const ast::ExecStmt& s) {
  if (s.args.empty()) {
    throw errors::ParameterNotSupplied("sp_executesql", "@statement");
  }
  std::string text = PrintText(caller.Evaluate(*s.args[0].value));
  std::vector<std::pair<ast::VariableDecl*, Value>> params;
  std::vector<std::pair<std::string, std::string>> outputs;
  ast::Batch decls;
  if (s.args.size() > 1 && s.args[1].value) {
    std::string d = PrintText(caller.Evaluate(*s.args[1].value));
    if (!d.empty()) {
      // "@a int, @b nvarchar(10) OUTPUT": the OUTPUT words are noted, then dropped for parsing.
      std::string upper = UpperAscii(d);
      size_t pos = 0;
      while ((pos = upper.find("OUTPUT", pos)) != std::string::npos) {
        d.replace(pos, 6, "      ");
        upper.replace(pos, 6, "      ");
      }
      pos = 0;
      while ((pos = upper.find(" OUT", pos)) != std::string::npos) {
        size_t end = pos + 4;
        if (end == upper.size() || upper[end] == ',' || upper[end] == ' ') {
          d.replace(pos, 4, "    ");
          upper.replace(pos, 4, "    ");
        }
        pos = end;
      }
      decls = ParseBatch("DECLARE " + d);
    }
  }
  std::vector<ast::VariableDecl*> declared;
  for (auto& st : decls.statements) {
    if (st->kind() != ast::StmtKind::kDeclare) continue;
    for (auto& v : st->As<ast::DeclareStmt>().vars) declared.push_back(&v);
  }
  size_t positional = 0;
  for (size_t i = 2; i < s.args.size(); ++i) {
    const ast::ExecArg& a = s.args[i];
    ast::VariableDecl* target = nullptr;
    if (!a.name.empty()) {
      for (auto* d : declared) {
        if (CompareText(d->name, a.name) == 0) target = d;
      }
    } else if (positional < declared.size()) {
      target = declared[positional++];
    }
    if (!target) {
      throw errors::TooManyProcedureArguments("");
    }
    Value v = a.value ? caller.Evaluate(*a.value) : Value();
    params.emplace_back(target, v);
    if (a.output && a.value && a.value->kind() == ast::ExprKind::kVariable) {
      outputs.emplace_back(target->name, a.value->As<ast::VariableRef>().name);
    }
  }
  // sp_executesql is a procedure of its own: the batch it runs is one level further down.
  SessionState& ss = *caller.ctx().session;
  if (ss.nest_level >= kMaxNesting) throw errors::NestingLevelExceeded();
  ScopedIncrement nesting(ss.nest_level);
  RunDynamic(caller, text, params, &outputs);
}

}  // namespace

void ExecExecute(Interpreter& caller, const ast::ExecStmt& s) {
  if (s.procedure.empty()) {
    std::string text;
    for (const auto& part : s.dynamic_sql) text += PrintText(caller.Evaluate(*part));
    RunDynamic(caller, text, {}, nullptr);
    return;
  }
  if (CompareText(s.procedure.name, "sp_executesql") == 0) {
    ExecSpExecuteSql(caller, s);
    return;
  }
  std::optional<int> code = ExecAppLockProcedure(caller, s);
  if (!code) code = ExecHelpProcedure(caller, s);
  if (code) {
    if (!s.return_variable.empty()) {
      int to = caller.vars().Find(s.return_variable);
      if (to < 0) throw errors::MustDeclareScalarVariable(s.return_variable);
      Variable& v = caller.vars().vars[static_cast<size_t>(to)];
      v.value = ConvertValue(Value::Int(*code), v.type);
    }
    return;
  }
  Context& ctx = caller.ctx();
  const ObjectInfo* o = ctx.catalog().FindObject(s.procedure.name);
  if (!o || o->type != ObjectType::kProcedure) {
    throw errors::StoredProcedureNotFound(s.procedure.name);
  }
  SessionState& ss = *ctx.session;
  if (ss.nest_level >= kMaxNesting) throw errors::NestingLevelExceeded();
  ModuleEntry& m = ctx.db().Module(*o);
  std::shared_ptr<ast::Batch> batch = m.batch;
  const auto& p = batch->statements.at(0)->As<ast::CreateProcedureStmt>();
  // Arguments: positional first, then by name.
  std::vector<std::optional<Value>> values(p.params.size());
  std::vector<std::string> out_targets(p.params.size());
  bool named_seen = false;
  size_t next = 0;
  for (const auto& a : s.args) {
    size_t index;
    if (a.name.empty()) {
      if (named_seen) {
        throw errors::MustPassParametersByName(static_cast<int>(next + 1));
      }
      index = next++;
      if (index >= p.params.size()) {
        throw errors::TooManyProcedureArguments(o->name);
      }
    } else {
      named_seen = true;
      index = p.params.size();
      for (size_t k = 0; k < p.params.size(); ++k) {
        if (CompareText(p.params[k].name, a.name) == 0) index = k;
      }
      if (index == p.params.size()) {
        throw errors::NotAParameter(a.name, o->name);
      }
    }
    if (IsCursorParameter(p.params[index])) {
      // The caller's cursor variable, which must hold no cursor yet: the procedure hands one back.
      if (!a.value || a.value->kind() != ast::ExprKind::kVariable) continue;
      const std::string& var = a.value->As<ast::VariableRef>().name;
      auto it = caller.vars().cursors.find(CollationKey(var));
      if (it == caller.vars().cursors.end()) {
        if (caller.vars().Find(var) >= 0) throw errors::NotACursorVariable(var);
        throw errors::MustDeclareScalarVariable(var);
      }
      if (it->second) throw errors::CursorOutputArgumentAllocated(var);
      values[index] = Value();
      if (a.output) out_targets[index] = var;
      continue;
    }
    if (a.value) values[index] = caller.Evaluate(*a.value);
    if (a.output && a.value && a.value->kind() == ast::ExprKind::kVariable) {
      out_targets[index] = a.value->As<ast::VariableRef>().name;
    }
  }
  Interpreter interp(ss, Interpreter::Mode::kProcedure, caller.in_try(), RoutinePlans(m));
  interp.EnterModule(*o);
  for (size_t k = 0; k < p.params.size(); ++k) {
    if (IsCursorParameter(p.params[k])) {
      if (!values[k]) throw errors::ParameterNotSupplied(o->name, p.params[k].name);
      interp.vars().cursors.emplace(CollationKey(p.params[k].name), nullptr);
      continue;
    }
    SqlType t = ParamType(p.params[k]);
    Value v;
    if (values[k]) {
      v = *values[k];
    } else if (p.params[k].default_value) {
      v = caller.Evaluate(*p.params[k].default_value);
    } else {
      // Also an OUTPUT parameter: without a default it must be passed.
      throw errors::ParameterNotSupplied(o->name, p.params[k].name);
    }
    int idx = interp.vars().Declare(p.params[k].name, t);
    interp.vars().vars[static_cast<size_t>(idx)].value = ConvertValue(v, t);
  }
  Value ret;
  const int trancount = ss.trancount;
  // The body may reload the catalogue (a ROLLBACK): `o` is not used after it runs.
  const std::string name = o->name;
  try {
    // A #table the procedure creates is dropped when it ends.
    TemporaryTableScope temporaries(ss);
    ScopedIncrement active(m.active), nesting(ss.nest_level);
    interp.Predeclare(p.body);
    ret = interp.RunBody(p.body);
  } catch (SqlError& e) {
    if (e.procedure().empty()) e.set_procedure(name);
    e.set_compile_time(false);  // the caller's TRY catches it
    throw;
  }
  for (size_t k = 0; k < p.params.size(); ++k) {
    if (out_targets[k].empty() || !p.params[k].output) continue;
    if (IsCursorParameter(p.params[k])) {
      CursorPtr& given = interp.vars().cursors[CollationKey(p.params[k].name)];
      caller.vars().cursors[CollationKey(out_targets[k])] = CursorForCaller(std::move(given));
      continue;
    }
    int to = caller.vars().Find(out_targets[k]);
    if (to < 0) throw errors::MustDeclareScalarVariable(out_targets[k]);
    Variable& v = caller.vars().vars[static_cast<size_t>(to)];
    const int from = interp.vars().Find(p.params[k].name);
    v.value = ConvertValue(interp.vars().vars[static_cast<size_t>(from)].value, v.type);
  }
  if (!s.return_variable.empty()) {
    int to = caller.vars().Find(s.return_variable);
    if (to < 0) throw errors::MustDeclareScalarVariable(s.return_variable);
    Variable& v = caller.vars().vars[static_cast<size_t>(to)];
    v.value = ConvertValue(ret.is_null() ? Value::Int(0) : ret, v.type);
  }
  if (ss.trancount != trancount) {
    SqlError e = errors::TranCountMismatch(trancount, ss.trancount);
    e.set_procedure(name);
    throw e;
  }
}

}  // namespace engine
