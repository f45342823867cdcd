// Remote procedure calls as the TDS RPC request carries them: the request decoded into engine
// values, and the dispatcher that runs it on a session (sp_executesql, the prepare/execute family,
// and stored procedures with output parameters and a return status).
//
// The wire layer (connection.*) decodes an RPC message with ParseRpcMessage and hands each
// request to the connection's RpcDispatcher, passing an RpcResponse that writes tokens.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/execution/result_sink.h"
#include "engine/types/value.h"

namespace engine {
class Session;
}

namespace engine::tds {

// A message that breaks the protocol (a wrong length, an unknown type, a truncated value): the
// connection logs it and closes; the server goes on.
class ProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RpcParameter {
  std::string name;         // "@p1" as sent; empty for a positional parameter
  bool output = false;      // fByRefValue: the caller wants the final value back
  bool is_default = false;  // fDefaultValue: the parameter's default is asked for
  SqlType type;             // the engine type the TYPE_INFO maps to
  Value value;
};

struct RpcRequest {
  std::string proc_name;      // empty when the procedure is named by id
  uint16_t proc_id = 0;       // 10 sp_executesql, 11 sp_prepare, 12 sp_execute, 13 sp_prepexec, ...
  uint16_t option_flags = 0;  // fWithRecomp, fNoMetaData, fReuseMetaData
  std::vector<RpcParameter> params;
};

// Decodes one RPC message (the packets' payload reassembled): ALL_HEADERS (from TDS 7.2 on, which
// introduced it; a 7.1 message begins with its first request), then one request or several
// separated by the batch flag. Throws ProtocolError. Values are converted to the
// engine's types (date, time, datetime2 and datetimeoffset to datetime); a date outside
// datetime's range throws SqlError 242, which the connection reports as the request's error.
std::vector<RpcRequest> ParseRpcMessage(std::span<const uint8_t> message, uint32_t tds_version);

// What running a request sends back beyond result sets, row counts and messages.
class RpcResponse : public ResultSink {
 public:
  virtual void ReturnStatus(int32_t status) = 0;
  // An output parameter's final value, in the order of the request's output parameters.
  // `ordinal`: the parameter's position in the request, from 0.
  virtual void ReturnValue(uint16_t ordinal, const RpcParameter& param) = 0;
};

// One per connection: keeps the connection's prepared statements (sp_prepare handles).
class RpcDispatcher {
 public:
  explicit RpcDispatcher(Session& session) : session_(session) {}
  // Runs one request; returns false when an error was reported to `out`. The wire layer then
  // sends DONEPROC.
  bool Run(const RpcRequest& request, RpcResponse& out);

 private:
  struct Prepared {
    std::string parameter_list;  // "@p1 int, @p2 nvarchar(10)"
    std::string statement;
  };
  // The procedures the dispatcher runs itself (rpc_dispatch.cpp's table); each returns false when
  // it reported an error.
  bool ExecuteSql(const RpcRequest& request, RpcResponse& out);
  bool Prepare(const RpcRequest& request, RpcResponse& out);
  bool Execute(const RpcRequest& request, RpcResponse& out);
  bool PrepExec(const RpcRequest& request, RpcResponse& out);
  bool Unprepare(const RpcRequest& request, RpcResponse& out);
  bool Tables(const RpcRequest& request, RpcResponse& out);
  bool Columns(const RpcRequest& request, RpcResponse& out);
  bool DatatypeInfo(const RpcRequest& request, RpcResponse& out);
  // A stored procedure of the database, by name.
  bool Procedure(const std::string& name, const RpcRequest& request, RpcResponse& out);
  // Runs `statement` with its parameter list and the request's values from `first_value` on, as
  // sp_executesql does, then sends the return status 0 (when no error was reported) and the
  // output parameters' values; `new_handle`, when given, is
  // sent first as the value of the request's parameter 0 (sp_prepexec's handle).
  bool RunStatement(const std::string& statement, const std::string& parameter_list,
                    const RpcRequest& request, size_t first_value, RpcResponse& out,
                    std::optional<int32_t> new_handle = std::nullopt);
  // The handle the request's first parameter names; throws 8179 when none is prepared.
  int32_t FindPrepared(const RpcRequest& request, const char* procedure);

  Session& session_;
  std::map<int32_t, Prepared> prepared_;
  int32_t next_handle_ = 1;
};

}  // namespace engine::tds
