// Connection: one client from its PRELOGIN to its last request, on its own engine Session.
//
// The handshake (PRELOGIN, then LOGIN7 checked against the instance's SQL logins) must finish
// within the login timeout. With a certificate, PRELOGIN agrees on TLS as the client asks: for
// the whole connection (the client requires it) or for the LOGIN7 message alone (the client does
// not); a client that cannot encrypt goes on in clear. Without one, a client that requires
// encryption is refused. Then each message is a request: a SQL batch, an RPC, a transaction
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
class TlsContext;
class TlsStream;

struct ServerContext {
  Instance* instance = nullptr;
  std::string server_name;  // @@SERVERNAME: ERROR and INFO tokens carry it
  Logger* log = nullptr;
  std::chrono::milliseconds login_timeout{30000};
  const TlsContext* tls = nullptr;  // the certificate and key; null: encryption not offered
};

class Connection {
 public:
  // `transport`: the client's socket.
  Connection(Stream& transport, const ServerContext& context, uint16_t spid, std::string peer);
  ~Connection();
  // Serves the client until it leaves or the connection fails. Never throws.
  void Run();

 private:
  bool Handshake();
  // PRELOGIN's answer and, when TLS was agreed, its handshake. Returns whether TLS covers the
  // login alone; throws ProtocolError when the client requires encryption that cannot be had.
  bool NegotiateEncryption(const Message& prelogin);
  // Packets are read from and written to `stream` from now on.
  void Use(Stream& stream);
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

  Stream& transport_;
  Stream* stream_;  // transport_, or tls_ while it encrypts
  std::unique_ptr<TlsStream> tls_;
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
