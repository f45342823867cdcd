// ResponseWriter: the ResultSink (and RpcResponse) of one request. It turns what a batch or a
// procedure produces into tokens and streams them: a packet leaves as soon as it fills, so a
// result of any size goes out in flat memory.
//
// Statement completion: each result set and row count ends in a DONE (DONEINPROC inside an RPC)
// held back until the next token shows whether MORE follows; an error's DONE carries ERROR.
// While rows stream, the client's attention is looked for every few rows: after it the message
// under way ends where it is, nothing more is sent but the DONE with ATTN (a message of its
// own), and the next row or result set throws RequestAbandoned to stop
// the batch. A client that vanished mid-result does the same (`broken()` then tells the
// connection to close).
//
// Thread safety: one thread (the connection's).
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "engine/tds/packet.h"
#include "engine/tds/rpc.h"
#include "engine/tds/tokens.h"

namespace engine {
class Session;
}

namespace engine::tds {

// Thrown out of Session::Execute by a ResponseWriter whose client sent an attention or vanished:
// the running statement stops (and rolls back, as any failed statement does) and no later one
// starts. The connection catches it.
class RequestAbandoned : public std::exception {
 public:
  const char* what() const noexcept override { return "the request was abandoned"; }
};

// What a connection keeps across requests that its responses read and change.
struct ConnectionState {
  uint32_t tds_version = 0;
  std::string server_name;   // in ERROR and INFO tokens
  std::string database;      // the database the client was last told of
  uint64_t transaction = 0;  // the open transaction's descriptor; 0 for none
  uint64_t last_transaction = 0;
};

// INFO 5701 "Changed database context to '<name>'." with its state (2 at login, 1 after USE).
ServerMessage DatabaseChanged(const std::string& name, uint8_t state, const std::string& server);
// INFO 5703 "Changed language setting to us_english."
ServerMessage LanguageChanged(const std::string& server);

class ResponseWriter : public RpcResponse {
 public:
  // `done_token`: kDone for a batch, kDoneInProc for a procedure's statements.
  ResponseWriter(PacketWriter& writer, Stream& stream, Session& session, ConnectionState& state,
                 TokenType done_token);

  void BeginResultSet(const std::vector<ColumnInfo>& columns) override;
  void Row(const std::vector<Value>& row) override;
  void EndResultSet() override;
  void RowsAffected(int64_t n) override;
  void Message(const std::string& text) override;
  void Print(const std::string& text, int line, const std::string& procedure) override;
  void Info(const SqlError& info) override;
  void Error(const SqlError& e) override;
  void Transaction(TransactionChange change) override;
  void ReturnStatus(int32_t status) override;
  void ReturnValue(uint16_t ordinal, const RpcParameter& param) override;

  // Appends a token of the connection's own (an ENVCHANGE) before the rest.
  void Raw(const std::string& token);
  // Ends a batch or transaction request: the held DONE as the final one (or a DONE of its own).
  void FinishBatch();
  // Ends one procedure of an RPC message: DONEINPROC, then DONEPROC (MORE when `more`).
  void FinishProcedure(bool ok, bool more);
  // Ends the message (the end-of-message packet). After an attention: DONE with ATTN alone.
  void EndMessage();

  bool cancelled() const { return cancelled_; }
  // Set when the client vanished or broke the protocol mid-response; the reason.
  const std::optional<std::string>& broken() const { return broken_; }
  // Whether an error of severity 20 or more ended the batch: the connection closes.
  bool fatal() const { return fatal_; }

 private:
  struct PendingDone {
    uint16_t status;
    uint16_t command;
    uint64_t count;
  };
  void Emit();  // sends buf_ unless cancelled or broken; clears it
  void FlushDone(bool more);
  void AnnounceDatabase();
  void PollAttention();
  void Send(const ServerMessage& m);

  PacketWriter& writer_;
  Stream& stream_;
  Session& session_;
  ConnectionState& state_;
  TokenType done_token_;
  std::string buf_;
  std::vector<ColumnInfo> columns_;
  uint64_t rows_ = 0;
  bool result_set_just_ended_ = false;
  std::optional<PendingDone> pending_;
  bool cancelled_ = false;
  bool fatal_ = false;
  std::optional<std::string> broken_;
};

}  // namespace engine::tds
