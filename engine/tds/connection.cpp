// One client connection: handshake, then requests until the client leaves.
#include "engine/tds/connection.h"

#include <algorithm>

#include "engine/server/server.h"
#include "engine/server/server_errors.h"
#include "engine/tds/login.h"
#include "engine/tds/requests.h"
#include "engine/tds/rpc.h"
#include "engine/tds/tls.h"
#include "engine/tds/wire.h"

namespace engine::tds {
namespace {

// A transaction name as a bracketed identifier.
std::string Bracketed(const std::string& name) {
  std::string out = "[";
  for (char c : name) {
    out += c;
    if (c == ']') out += ']';
  }
  return out + "]";
}

std::string VersionText(uint32_t v) {
  return std::to_string(v >> 28) + "." + std::to_string((v >> 24) & 0xF);
}

}  // namespace

Connection::Connection(Stream& transport, const ServerContext& context, uint16_t spid,
                       std::string peer)
    : transport_(transport),
      stream_(&transport),
      context_(context),
      spid_(spid),
      peer_(std::move(peer)),
      writer_(transport, spid) {
  state_.server_name = context.server_name;
}

Connection::~Connection() = default;

std::string Connection::Tag() const {
  return "connection " + std::to_string(spid_) + " (" + peer_ + ")";
}

void Connection::Run() {
  try {
    stream_->SetReadTimeout(context_.login_timeout);
    if (!Handshake()) return;
    stream_->SetReadTimeout(std::nullopt);
    while (std::optional<Message> m = ReadMessage(*stream_)) {
      if (!Serve(*m)) return;
    }
    context_.log->Info(Tag() + ": the client closed the connection");
  } catch (const ProtocolError& e) {
    context_.log->Error(Tag() + ": " + e.what() + "; connection closed");
  } catch (const SqlError& e) {
    context_.log->Error(Tag() + ": error " + std::to_string(e.number()) + ": " + e.message() +
                        "; connection closed");
  } catch (const std::exception& e) {
    context_.log->Error(Tag() + ": " + e.what() + "; connection closed");
  }
}

bool Connection::Handshake() {
  std::optional<Message> m = ReadMessage(*stream_);
  if (!m) return false;
  bool login_only_encrypted = false;
  if (m->type == PacketType::kPrelogin) {
    login_only_encrypted = NegotiateEncryption(*m);
    m = ReadMessage(*stream_);
    if (!m) return false;
  }
  if (m->type != PacketType::kLogin7) {
    throw ProtocolError("expected a login, got a packet of type " +
                        std::to_string(static_cast<int>(m->type)));
  }
  if (login_only_encrypted) {
    // The rest of the connection, the login's answer included, goes in clear.
    Use(transport_);
    tls_.reset();
  }
  Login7 login = ParseLogin7(m->payload);
  state_.tds_version = login.tds_version;
  user_ = login.user_name;
  context_.log->Info(Tag() + ": login '" + login.user_name + "' to database '" + login.database +
                     "' from '" + login.host_name + "' (" + login.app_name + "), TDS " +
                     VersionText(login.tds_version));
  std::optional<std::string> name;
  if (!login.integrated_security)
    name = context_.instance->CheckLogin(login.user_name, login.password);
  if (!name) {
    context_.log->Error(Tag() + ": login failed for user '" + login.user_name + "'");
    SendErrors({MessageOf(errors::LoginFailed(login.user_name), state_.server_name)});
    return false;
  }
  login_database_ = login.database.empty() ? "master" : login.database;
  try {
    session_ = std::make_unique<Session>(*context_.instance, login_database_, state_.server_name);
  } catch (const SqlError& e) {
    context_.log->Error(Tag() + ": " + e.message());
    SendErrors({MessageOf(e, state_.server_name),
                MessageOf(errors::LoginFailed(login.user_name), state_.server_name)});
    return false;
  }
  session_->state().login = *name;
  session_->state().spid = spid_;
  dispatcher_ = std::make_unique<RpcDispatcher>(*session_);

  size_t packet_size = login.packet_size == 0 ? kDefaultPacketSize : login.packet_size;
  packet_size = std::clamp(packet_size, kMinPacketSize, kMaxPacketSize);
  const std::string size_text = std::to_string(packet_size);
  state_.database = session_->database();
  std::string out;
  AppendEnvChange(out, EnvChangeType::kDatabase, state_.database, "master");
  AppendMessage(out, DatabaseChanged(state_.database, 2, state_.server_name), state_.tds_version);
  AppendEnvChangeBytes(out, EnvChangeType::kCollation, kCollation, "");
  AppendEnvChange(out, EnvChangeType::kLanguage, "us_english", "");
  AppendMessage(out, LanguageChanged(state_.server_name), state_.tds_version);
  AppendLoginAck(out, state_.tds_version);
  AppendEnvChange(out, EnvChangeType::kPacketSize, size_text, size_text);
  AppendDone(out, TokenType::kDone, kDoneFinal, 0, 0, state_.tds_version);
  writer_.Append(out);
  writer_.EndMessage();
  writer_.set_packet_size(packet_size);
  return true;
}

bool Connection::NegotiateEncryption(const Message& prelogin) {
  PreloginRequest pre = ParsePrelogin(prelogin.payload);
  Encryption answer = AnswerEncryption(pre.encryption, context_.tls != nullptr);
  writer_.Append(PreloginResponse(answer));
  writer_.EndMessage();
  if (answer == Encryption::kNotSupported) {
    if (pre.encryption == Encryption::kOn || pre.encryption == Encryption::kRequired) {
      throw ProtocolError(
          "the client requires encryption, and this server has no certificate (--tls-cert)");
    }
    return false;
  }
  tls_ = std::make_unique<TlsStream>(*context_.tls, transport_, spid_);
  tls_->Handshake();
  Use(*tls_);
  const bool login_only = answer == Encryption::kOff;
  context_.log->Info(Tag() + ": " + tls_->version() + " for " +
                     (login_only ? "the login alone" : "the whole connection"));
  return login_only;
}

void Connection::Use(Stream& stream) {
  stream_ = &stream;
  writer_.set_stream(stream);
}

void Connection::SendErrors(const std::vector<ServerMessage>& errors) {
  std::string out;
  for (const ServerMessage& e : errors) AppendMessage(out, e, state_.tds_version);
  AppendDone(out, TokenType::kDone, kDoneError, 0, 0, state_.tds_version);
  writer_.Append(out);
  writer_.EndMessage();
}

void Connection::Reset() {
  // The old session goes first: its open transaction rolls back and its database is released.
  dispatcher_.reset();
  session_.reset();
  session_ = std::make_unique<Session>(*context_.instance, login_database_, state_.server_name);
  session_->state().login = user_;
  session_->state().spid = spid_;
  dispatcher_ = std::make_unique<RpcDispatcher>(*session_);
  state_.transaction = 0;
  context_.log->Debug(Tag() + ": connection reset");
}

bool Connection::Serve(const Message& m) {
  if (m.type == PacketType::kAttention) {
    // Nothing is running: the attention is acknowledged at once.
    std::string done;
    AppendDone(done, TokenType::kDone, kDoneAttention, 0, 0, state_.tds_version);
    writer_.Append(done);
    writer_.EndMessage();
    return true;
  }
  if (m.status & (kStatusResetConnection | kStatusResetConnectionSkipTran)) Reset();
  switch (m.type) {
    case PacketType::kSqlBatch:
      return RunBatch(m);
    case PacketType::kRpc:
      return RunRpc(m);
    case PacketType::kTransactionManager:
      return RunTransactionRequest(m);
    default:
      throw ProtocolError("a packet of type " + std::to_string(static_cast<int>(m.type)) +
                          " after the login");
  }
}

bool Connection::Finish(ResponseWriter& w) {
  w.EndMessage();
  if (w.broken()) {
    context_.log->Error(Tag() + ": " + *w.broken() + "; connection closed");
    return false;
  }
  if (w.fatal()) {
    context_.log->Error(Tag() + ": a fatal error ended the batch; connection closed");
    return false;
  }
  return true;
}

bool Connection::RunBatch(const Message& m) {
  std::string text = ParseSqlBatch(m.payload, state_.tds_version);
  context_.log->Debug(Tag() + ": batch of " + std::to_string(text.size()) + " bytes");
  ResponseWriter w(writer_, *stream_, *session_, state_, TokenType::kDone);
  if (m.status & kStatusResetConnection) {
    std::string reset;
    AppendEnvChangeBytes(reset, EnvChangeType::kResetConnection, "", "");
    w.Raw(reset);
  }
  try {
    session_->Execute(text, w);
  } catch (const SqlError& e) {
    w.Error(e);
  } catch (const RequestAbandoned&) {
    // The attention's DONE, or nothing for a vanished client, ends the response.
  }
  w.FinishBatch();
  return Finish(w);
}

bool Connection::RunRpc(const Message& m) {
  std::vector<RpcRequest> requests = ParseRpcMessage(m.payload, state_.tds_version);
  ResponseWriter w(writer_, *stream_, *session_, state_, TokenType::kDoneInProc);
  for (size_t i = 0; i < requests.size() && !w.cancelled() && !w.broken(); ++i) {
    bool ok = false;
    try {
      ok = dispatcher_->Run(requests[i], w);
    } catch (const SqlError& e) {
      w.Error(e);
    } catch (const RequestAbandoned&) {
      break;
    }
    w.FinishProcedure(ok, i + 1 < requests.size());
  }
  return Finish(w);
}

bool Connection::RunTransactionRequest(const Message& m) {
  TransactionRequest t = ParseTransactionRequest(m.payload, state_.tds_version);
  std::string sql;
  std::string name = t.name.empty() ? "" : " " + Bracketed(t.name);
  switch (t.kind) {
    case TransactionRequest::Kind::kBegin:
      sql = "BEGIN TRANSACTION" + name;
      break;
    case TransactionRequest::Kind::kCommit:
      sql = "COMMIT TRANSACTION" + name;
      break;
    case TransactionRequest::Kind::kRollback:
      sql = "ROLLBACK TRANSACTION" + name;
      break;
    case TransactionRequest::Kind::kSave:
      sql = "SAVE TRANSACTION" + name;
      break;
  }
  if (t.begin_after) sql += "\nBEGIN TRANSACTION";
  context_.log->Debug(Tag() + ": transaction request " + std::to_string(static_cast<int>(t.kind)) +
                      (t.begin_after ? ", then begin" : ""));
  ResponseWriter w(writer_, *stream_, *session_, state_, TokenType::kDone);
  try {
    session_->Execute(sql, w);
  } catch (const SqlError& e) {
    w.Error(e);
  } catch (const RequestAbandoned&) {
  }
  w.FinishBatch();
  return Finish(w);
}

}  // namespace engine::tds
