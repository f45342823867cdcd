// Connection: one client from its PRELOGIN to its last request, on its own engine Session.
//
// The handshake (PRELOGIN, then LOGIN7 checked against the instance's SQL logins) must finish
// within the login timeout. Then each message is a request: a SQL batch, an RPC, a transaction
// manager request or an attention. A request whose first packet carries RESETCONNECTION runs on
// a fresh session of the login's database. A protocol error, a vanished client or a fatal error
// ends the connection (logged); the server goes on.
//
// Thread safety: Run on one thread; Stop from any other.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/tds/log.h"
#include "engine/tds/packet.h"
#include "engine/tds/response.h"

namespace engine {
class Instance;
class Session;
}  // namespace engine

namespace engine::tds {

class RpcDispatcher;

struct ServerContext {
  Instance* instance = nullptr;
  std::string server_name;  // @@SERVERNAME: ERROR and INFO tokens carry it
  Logger* log = nullptr;
  std::chrono::milliseconds login_timeout{30000};
};

class Connection {
 public:
  Connection(Stream& stream, const ServerContext& context, uint16_t spid, std::string peer);
  ~Connection();
  // Serves the client until it leaves or the connection fails. Never throws.
  void Run();

 private:
  bool Handshake();
  // Serves one request; false when the connection must close.
  bool Serve(const Message& m);
  void Reset();
  bool RunBatch(const Message& m);
  bool RunRpc(const Message& m);
  bool RunTransactionRequest(const Message& m);
  // Sends a response of messages and a DONE with ERROR, ending the message.
  void SendErrors(const std::vector<ServerMessage>& errors);
  // Ends a response; false (with a log line) when the connection must close.
  bool Finish(ResponseWriter& w);
  std::string Tag() const;

  Stream& stream_;
  const ServerContext& context_;
  uint16_t spid_;
  std::string peer_;
  PacketWriter writer_;
  ConnectionState state_;
  std::string user_;
  std::string login_database_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<RpcDispatcher> dispatcher_;
};

}  // namespace engine::tds
