// Streaming a request's results as tokens.
#include "engine/tds/response.h"

#include <algorithm>

#include "engine/server/server.h"
#include "engine/tds/wire.h"

namespace engine::tds {
namespace {

// Rows between two looks for the client's attention.
constexpr uint64_t kAttentionPollRows = 256;

std::string Descriptor(uint64_t d) {
  std::string out;
  PutU64(out, d);
  return out;
}

}  // namespace

ServerMessage DatabaseChanged(const std::string& name, uint8_t state, const std::string& server) {
  return {5701, state, 0, "Changed database context to '" + name + "'.", server, "", 1};
}

ServerMessage LanguageChanged(const std::string& server) {
  return {5703, 1, 0, "Changed language setting to us_english.", server, "", 1};
}

ResponseWriter::ResponseWriter(PacketWriter& writer, Stream& stream, Session& session,
                               ConnectionState& state, TokenType done_token)
    : writer_(writer), stream_(stream), session_(session), state_(state), done_token_(done_token) {}

void ResponseWriter::Emit() {
  if (!cancelled_ && !broken_ && !buf_.empty()) {
    try {
      writer_.Append(buf_);
    } catch (const ProtocolError& e) {
      broken_ = e.what();
    }
  }
  buf_.clear();
}

void ResponseWriter::FlushDone(bool more) {
  if (!pending_) return;
  AppendDone(buf_, done_token_, static_cast<uint16_t>(pending_->status | (more ? kDoneMore : 0)),
             pending_->command, pending_->count, state_.tds_version);
  pending_.reset();
  Emit();
}

void ResponseWriter::AnnounceDatabase() {
  const std::string& now = session_.database();
  if (now == state_.database) return;
  FlushDone(true);
  AppendEnvChange(buf_, EnvChangeType::kDatabase, now, state_.database);
  AppendMessage(buf_, DatabaseChanged(now, 1, state_.server_name), state_.tds_version);
  state_.database = now;
  Emit();
}

void ResponseWriter::PollAttention() {
  if (cancelled_ || broken_) return;
  try {
    if (!stream_.Readable()) return;
    std::optional<tds::Message> m = ReadMessage(stream_);
    if (!m) {
      broken_ = "the client closed the connection during a response";
    } else if (m->type == PacketType::kAttention) {
      cancelled_ = true;
    } else {
      broken_ = "a request arrived while a response was being sent";
    }
  } catch (const ProtocolError& e) {
    broken_ = e.what();
  }
}

void ResponseWriter::BeginResultSet(const std::vector<ColumnInfo>& columns) {
  AnnounceDatabase();
  FlushDone(true);
  PollAttention();
  if (cancelled_ || broken_) throw RequestAbandoned();
  columns_ = columns;
  rows_ = 0;
  result_set_just_ended_ = false;
  AppendColMetadata(buf_, columns_, state_.tds_version);
  Emit();
}

void ResponseWriter::Row(const std::vector<Value>& row) {
  ++rows_;
  if (rows_ % kAttentionPollRows == 0) PollAttention();
  if (cancelled_ || broken_) throw RequestAbandoned();
  AppendRow(buf_, columns_, row, state_.tds_version);
  Emit();
}

void ResponseWriter::EndResultSet() {
  pending_ =
      PendingDone{session_.state().options.Has(SessionOptions::kNoCount) ? kDoneFinal : kDoneCount,
                  kCommandSelect, rows_};
  result_set_just_ended_ = true;
}

void ResponseWriter::RowsAffected(int64_t n) {
  if (result_set_just_ended_ && pending_) {
    pending_->status |= kDoneCount;
    pending_->count = static_cast<uint64_t>(n);
  } else {
    AnnounceDatabase();
    FlushDone(true);
    pending_ = PendingDone{kDoneCount, 0, static_cast<uint64_t>(n)};
  }
  result_set_just_ended_ = false;
}

void ResponseWriter::Send(const ServerMessage& m) {
  result_set_just_ended_ = false;
  AnnounceDatabase();
  // Messages after an error belong to the failed statement, before its DONE.
  if (!pending_ || !(pending_->status & kDoneError)) FlushDone(true);
  AppendMessage(buf_, m, state_.tds_version);
  Emit();
}

void ResponseWriter::Message(const std::string& text) {
  // An informational text without a number: INFO number 0, state 1, class 0.
  Send({0, 1, 0, text, state_.server_name, "", 1});
}

void ResponseWriter::Print(const std::string& text, int line, const std::string& procedure) {
  Send({0, 1, 0, text, state_.server_name, procedure, line > 0 ? line : 1});
}

void ResponseWriter::Info(const SqlError& info) {
  ServerMessage m = MessageOf(info, state_.server_name);
  m.severity = static_cast<uint8_t>(std::min(info.severity(), 10));
  Send(m);
}

void ResponseWriter::Error(const SqlError& e) {
  if (cancelled_ || broken_) return;
  if (e.severity() <= 10) {
    Info(e);
    return;
  }
  Send(MessageOf(e, state_.server_name));
  if (e.severity() >= 20) fatal_ = true;
  if (!pending_ || !(pending_->status & kDoneError)) {
    pending_ =
        PendingDone{static_cast<uint16_t>(kDoneError | (fatal_ ? kDoneServerError : 0)), 0, 0};
  }
}

void ResponseWriter::Transaction(TransactionChange change) {
  result_set_just_ended_ = false;
  if (!pending_ || !(pending_->status & kDoneError)) FlushDone(true);
  if (change == TransactionChange::kBegan) {
    state_.transaction = ++state_.last_transaction;
    AppendEnvChangeBytes(buf_, EnvChangeType::kBeginTransaction, Descriptor(state_.transaction),
                         "");
  } else {
    AppendEnvChangeBytes(buf_,
                         change == TransactionChange::kCommitted
                             ? EnvChangeType::kCommitTransaction
                             : EnvChangeType::kRollbackTransaction,
                         "", Descriptor(state_.transaction));
    state_.transaction = 0;
  }
  Emit();
}

void ResponseWriter::ReturnStatus(int32_t status) {
  result_set_just_ended_ = false;
  FlushDone(true);
  AppendReturnStatus(buf_, status);
  Emit();
}

void ResponseWriter::ReturnValue(uint16_t ordinal, const RpcParameter& param) {
  result_set_just_ended_ = false;
  FlushDone(true);
  AppendReturnValue(buf_, ordinal, param.name, param.type, param.value, state_.tds_version);
  Emit();
}

void ResponseWriter::Raw(const std::string& token) {
  buf_ += token;
  Emit();
}

void ResponseWriter::FinishBatch() {
  AnnounceDatabase();
  if (!pending_) pending_ = PendingDone{kDoneFinal, 0, 0};
  if (state_.transaction != 0) pending_->status |= kDoneInTransaction;
  FlushDone(false);
}

void ResponseWriter::FinishProcedure(bool ok, bool more) {
  AnnounceDatabase();
  FlushDone(true);
  uint16_t status = static_cast<uint16_t>((ok ? 0 : kDoneError) | (more ? kDoneMore : 0));
  AppendDone(buf_, TokenType::kDoneProc, status, 0, 0, state_.tds_version);
  Emit();
}

void ResponseWriter::EndMessage() {
  if (broken_) return;
  try {
    if (cancelled_) {
      // What was sent before the attention ends as a message of its own, and the
      // acknowledgment follows as one: a client that reads message by message after its
      // attention (tedious does) finds the acknowledgment in the next one.
      if (writer_.message_started()) writer_.EndMessage();
      std::string done;
      AppendDone(done, TokenType::kDone, kDoneAttention, 0, 0, state_.tds_version);
      writer_.Append(done);
    }
    writer_.EndMessage();
  } catch (const ProtocolError& e) {
    broken_ = e.what();
  }
}

}  // namespace engine::tds
