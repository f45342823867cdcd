// The arguments of the system procedures this engine implements itself (sp_getapplock, sp_help,
// sp_rename ...), matched to their parameters as SQL Server matches a procedure's.
#include "engine/common/ascii.h"
#include "engine/execution/exec_errors.h"
#include "engine/execution/procedural/interpreter.h"

namespace engine {

std::vector<std::optional<Value>> BindProcedureArguments(Interpreter& caller,
                                                         const ast::ExecStmt& s,
                                                         std::string_view procedure,
                                                         std::span<const std::string_view> names) {
  std::vector<std::optional<Value>> out(names.size());
  size_t next = 0;
  for (const ast::ExecArg& a : s.args) {
    size_t index = names.size();
    if (a.name.empty()) {
      index = next++;
      if (index >= names.size()) throw errors::TooManyProcedureArguments(procedure);
    } else {
      for (size_t k = 0; k < names.size(); ++k) {
        if (CompareText(names[k], a.name) == 0) index = k;
      }
      if (index == names.size()) throw errors::NotAParameter(a.name, procedure);
    }
    if (a.value) out[index] = caller.Evaluate(*a.value);
  }
  return out;
}

int RunSystemProcedure(Interpreter& caller, const ast::ExecStmt& s,
                       int (*run)(Interpreter&, const ast::ExecStmt&), int failure) {
  try {
    return run(caller, s);
  } catch (SqlError& e) {
    if (caller.in_try() || e.aborts_batch()) throw;
    caller.Report(e);
    return failure;
  }
}

}  // namespace engine
