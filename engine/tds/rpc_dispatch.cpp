// RpcDispatcher::Run: a request by procedure id or name, run on the connection's session.
//
// sp_executesql, the prepare/execute family and stored procedures run as a one-statement batch
// the dispatcher writes, "EXEC proc @a = @__rpc2 OUTPUT, ...", whose arguments are the request's
// values bound as variables: the engine's own EXEC then binds parameters by name or position,
// converts them to the declared types, applies defaults and raises 201, 2812 and 8145 as it does
// for T-SQL. A value never becomes statement text; the only text taken from the request is a
// parameter name, checked to be one, and the procedure's name, quoted.
#include <array>
#include <string_view>

#include "engine/common/ascii.h"
#include "engine/execution/exec_errors.h"
#include "engine/parser/lexer.h"
#include "engine/server/server.h"
#include "engine/tds/rpc.h"
#include "engine/tds/rpc_errors.h"
#include "engine/types/operations.h"

namespace engine::tds {
namespace {

// The procedures RPC names by id (ProcIDs 1 to 15).
constexpr std::array<std::string_view, 16> kProcIds = {
    "",
    "sp_cursor",
    "sp_cursoropen",
    "sp_cursorprepare",
    "sp_cursorexecute",
    "sp_cursorprepexec",
    "sp_cursorunprepare",
    "sp_cursorfetch",
    "sp_cursoroption",
    "sp_cursorclose",
    "sp_executesql",
    "sp_prepare",
    "sp_execute",
    "sp_prepexec",
    "sp_prepexecrpc",
    "sp_unprepare",
};

using Handler = bool (RpcDispatcher::*)(const RpcRequest&, RpcResponse&);

struct SystemProcedure {
  std::string_view name;
  Handler run;
};

// A procedure's name as sent ("p", "dbo.p", "[dbo].[my proc]", "master..p") with every part
// bracketed (an empty part stays empty). nullopt when a bracket is left open.
std::optional<std::string> QuotedName(std::string_view name) {
  std::vector<std::string> parts(1);
  bool in_bracket = false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (in_bracket && c == ']' && i + 1 < name.size() && name[i + 1] == ']') {
      parts.back() += ']';
      ++i;
    } else if (in_bracket && c == ']') {
      in_bracket = false;
    } else if (!in_bracket && c == '[') {
      in_bracket = true;
    } else if (!in_bracket && c == '.') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  if (in_bracket) return std::nullopt;
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '.';
    if (parts[k].empty()) continue;
    out += '[';
    for (char c : parts[k]) out += c == ']' ? "]]" : std::string(1, c);
    out += ']';
  }
  return out;
}

// The value in the parameter's own type, as a return value carries it.
Value InParameterType(const Value& v, const SqlType& type) {
  if (type.id == TypeId::kNull || v.type() == type) return v;
  return ConvertValue(v, type);
}

// A request's value as text (a statement, a parameter list); "" for NULL or absent.
std::string TextArgument(const RpcRequest& request, size_t index) {
  if (index >= request.params.size()) return {};
  const Value& v = request.params[index].value;
  if (v.is_null()) return {};
  return FormatAsText(v);
}

// An EXEC batch whose arguments are bound variables, and the request parameters to return.
class Call {
 public:
  // What follows EXEC: "sp_executesql", "@__rpc0 = [proc]".
  void SetHead(std::string head) { head_ = std::move(head); }

  // Binds `v` as a new variable of the batch; returns its name.
  std::string Bind(const Value& v) {
    std::string name = "@__rpc" + std::to_string(vars_.size());
    vars_.push_back({name, v});
    return name;
  }
  // Appends the request's parameters from `first` on as arguments, each by its name when it has
  // one. Throws 8145 for a name that is no variable's.
  void AddArguments(const RpcRequest& request, size_t first, std::string_view procedure) {
    for (size_t i = first; i < request.params.size(); ++i) {
      const RpcParameter& p = request.params[i];
      std::string arg;
      if (!p.name.empty()) {
        // The name is written into the batch: it must read back as one variable and no more.
        if (!parser::IsVariableName(p.name)) throw errors::NotAParameter(p.name, procedure);
        arg = p.name + " = ";
      }
      if (p.is_default) {
        arg += "DEFAULT";
      } else {
        arg += Bind(p.value);
        if (p.output) {
          arg += " OUTPUT";
          outputs_.push_back({i, vars_.size() - 1});
        }
      }
      Add(arg);
    }
  }
  void Add(const std::string& arg) {
    args_ += args_.empty() ? " " : ", ";
    args_ += arg;
  }

  bool Run(Session& session, ResultSink& out) {
    return session.Execute("EXEC " + head_ + args_, out, vars_, &final_values_);
  }
  const Value& Final(size_t var) const { return final_values_.at(var); }
  // Sends the output parameters' final values, in the request's order.
  void ReturnOutputs(const RpcRequest& request, RpcResponse& out) const {
    for (auto [param, var] : outputs_) {
      RpcParameter p = request.params[param];
      p.value = InParameterType(Final(var), p.type);
      out.ReturnValue(static_cast<uint16_t>(param), p);
    }
  }

 private:
  std::string head_;
  std::string args_;
  std::vector<Parameter> vars_;
  std::vector<Value> final_values_;
  std::vector<std::pair<size_t, size_t>> outputs_;  // request parameter, variable
};

// The name without "sys." / "dbo." / "master.." in front, for finding a system procedure.
std::string_view BareName(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

}  // namespace

bool RpcDispatcher::Run(const RpcRequest& request, RpcResponse& out) {
  // The procedures run here rather than as the database's own.
  static constexpr SystemProcedure kSystemProcedures[] = {
      {"sp_executesql", &RpcDispatcher::ExecuteSql},
      {"sp_prepare", &RpcDispatcher::Prepare},
      {"sp_execute", &RpcDispatcher::Execute},
      {"sp_prepexec", &RpcDispatcher::PrepExec},
      {"sp_unprepare", &RpcDispatcher::Unprepare},
      {"sp_tables", &RpcDispatcher::Tables},
      {"sp_columns", &RpcDispatcher::Columns},
      {"sp_datatype_info", &RpcDispatcher::DatatypeInfo},
      {"sp_datatype_info_100", &RpcDispatcher::DatatypeInfo},
  };
  std::string name = request.proc_name;
  if (name.empty()) {
    name = request.proc_id < kProcIds.size() ? std::string(kProcIds[request.proc_id]) : "";
    if (name.empty()) name = "#" + std::to_string(request.proc_id);
  }
  try {
    for (const SystemProcedure& p : kSystemProcedures) {
      if (CompareText(BareName(name), p.name) == 0) return (this->*p.run)(request, out);
    }
    return Procedure(name, request, out);
  } catch (SqlError& e) {
    e.set_line_if_unset(1);
    out.Error(e);
    return false;
  }
}

bool RpcDispatcher::RunStatement(const std::string& statement, const std::string& parameter_list,
                                 const RpcRequest& request, size_t first_value, RpcResponse& out,
                                 std::optional<int32_t> new_handle) {
  Call call;
  call.SetHead("sp_executesql");
  call.Add(call.Bind(Value::NVarChar(statement)));
  call.Add(call.Bind(Value::NVarChar(parameter_list)));
  call.AddArguments(request, first_value, "sp_executesql");
  bool ok = call.Run(session_, out);
  if (ok) out.ReturnStatus(0);
  if (new_handle && !request.params.empty()) {
    RpcParameter p = request.params[0];
    p.value = InParameterType(Value::Int(*new_handle), p.type);
    out.ReturnValue(0, p);
  }
  call.ReturnOutputs(request, out);
  return ok;
}

// sp_executesql @stmt, @params, values...
bool RpcDispatcher::ExecuteSql(const RpcRequest& request, RpcResponse& out) {
  if (request.params.empty()) throw errors::ParameterNotSupplied("sp_executesql", "@statement");
  return RunStatement(TextArgument(request, 0), TextArgument(request, 1), request, 2, out);
}

// sp_prepare @handle OUTPUT, @params, @stmt [, @options]
bool RpcDispatcher::Prepare(const RpcRequest& request, RpcResponse& out) {
  if (request.params.size() < 3) throw errors::ParameterNotSupplied("sp_prepare", "@stmt");
  int32_t handle = next_handle_++;
  prepared_[handle] = {TextArgument(request, 1), TextArgument(request, 2)};
  RpcParameter p = request.params[0];
  p.value = InParameterType(Value::Int(handle), p.type);
  out.ReturnStatus(0);
  out.ReturnValue(0, p);
  return true;
}

int32_t RpcDispatcher::FindPrepared(const RpcRequest& request, const char* procedure) {
  if (request.params.empty()) throw errors::ParameterNotSupplied(procedure, "@handle");
  const Value& v = request.params[0].value;
  int32_t handle = 0;
  if (!v.is_null()) handle = static_cast<int32_t>(ConvertValue(v, SqlType::Int()).int_value());
  if (!prepared_.contains(handle)) throw errors::PreparedHandleNotFound(handle);
  return handle;
}

// sp_execute @handle, values...
bool RpcDispatcher::Execute(const RpcRequest& request, RpcResponse& out) {
  Prepared p = prepared_.at(FindPrepared(request, "sp_execute"));
  return RunStatement(p.statement, p.parameter_list, request, 1, out);
}

// sp_prepexec @handle OUTPUT, @params, @stmt, values...
bool RpcDispatcher::PrepExec(const RpcRequest& request, RpcResponse& out) {
  if (request.params.size() < 3) throw errors::ParameterNotSupplied("sp_prepexec", "@stmt");
  int32_t handle = next_handle_++;
  Prepared p{TextArgument(request, 1), TextArgument(request, 2)};
  prepared_[handle] = p;
  return RunStatement(p.statement, p.parameter_list, request, 3, out, handle);
}

// sp_unprepare @handle
bool RpcDispatcher::Unprepare(const RpcRequest& request, RpcResponse& out) {
  prepared_.erase(FindPrepared(request, "sp_unprepare"));
  out.ReturnStatus(0);
  return true;
}

// A procedure of the database: its return status, then its output parameters.
bool RpcDispatcher::Procedure(const std::string& name, const RpcRequest& request,
                              RpcResponse& out) {
  std::optional<std::string> quoted = QuotedName(name);
  if (!quoted) throw errors::StoredProcedureNotFound(name);
  Call call;
  std::string status = call.Bind(Value::Null(SqlType::Int()));
  call.SetHead(status + " = " + *quoted);
  call.AddArguments(request, 0, name);
  bool ok = call.Run(session_, out);
  const Value& code = call.Final(0);
  if (code.is_null()) return ok;  // the procedure did not run to its end
  out.ReturnStatus(static_cast<int32_t>(code.int_value()));
  call.ReturnOutputs(request, out);
  return ok;
}

}  // namespace engine::tds
