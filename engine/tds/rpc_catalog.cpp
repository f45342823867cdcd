#include "engine/execution/exec_errors.h"
#include "engine/tds/rpc.h"
namespace engine::tds {
bool RpcDispatcher::Tables(const RpcRequest&, RpcResponse&) {
  throw errors::StoredProcedureNotFound("sp_tables");
}
bool RpcDispatcher::Columns(const RpcRequest&, RpcResponse&) {
  throw errors::StoredProcedureNotFound("sp_columns");
}
bool RpcDispatcher::DatatypeInfo(const RpcRequest&, RpcResponse&) {
  throw errors::StoredProcedureNotFound("sp_datatype_info");
}
}  // namespace engine::tds
