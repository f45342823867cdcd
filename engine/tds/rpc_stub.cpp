// Stands in for the RPC decoder and dispatcher until they are merged: every RPC message is
// refused as unsupported (the connection logs it and closes).
#include "engine/tds/rpc.h"

namespace engine::tds {

std::vector<RpcRequest> ParseRpcMessage(std::span<const uint8_t> /*message*/) {
  throw ProtocolError("RPC not supported");
}

bool RpcDispatcher::Run(const RpcRequest& /*request*/, RpcResponse& /*out*/) {
  // The members the real dispatcher uses (clang warns of private fields no definition reads).
  static_cast<void>(session_);
  static_cast<void>(next_handle_);
  throw ProtocolError("RPC not supported");
}

}  // namespace engine::tds
