// The requests a logged-in client sends besides RPC: a SQL batch and a transaction manager
// request, each after its ALL_HEADERS.
//
// Thread safety: plain functions and values.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine::tds {

// The length of the ALL_HEADERS that opens a request from TDS 7.2 on, checked: its total and
// each header's length lie inside the message. Throws ProtocolError.
size_t AllHeadersLength(std::span<const uint8_t> message);

// A SQL batch's text as UTF-8 (ALL_HEADERS skipped from 7.2 on). Throws ProtocolError for an odd
// number of text bytes.
std::string ParseSqlBatch(std::span<const uint8_t> message, uint32_t tds_version);

struct TransactionRequest {
  enum class Kind : uint16_t { kBegin = 5, kCommit = 7, kRollback = 8, kSave = 9 };
  Kind kind = Kind::kBegin;
  std::string name;             // the transaction's or savepoint's name; may be empty
  bool begin_after = false;     // commit or rollback, then begin a new transaction
  uint8_t isolation_level = 0;  // 0 leaves it as it is
};

// Decodes a transaction manager request. Throws ProtocolError for a malformed one or a kind the
// server does not serve (the distributed-transaction requests).
TransactionRequest ParseTransactionRequest(std::span<const uint8_t> message, uint32_t tds_version);

}  // namespace engine::tds
