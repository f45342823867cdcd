// SQL batch and transaction manager request decoding.
#include "engine/tds/requests.h"

#include "engine/common/utf16.h"
#include "engine/tds/login.h"
#include "engine/tds/rpc.h"
#include "engine/tds/wire.h"

namespace engine::tds {

size_t AllHeadersLength(std::span<const uint8_t> message) {
  WireReader r(message);
  uint32_t total = r.U32();
  if (total < 4 || total > message.size()) {
    throw ProtocolError("ALL_HEADERS of " + std::to_string(total) + " bytes in a " +
                        std::to_string(message.size()) + "-byte message");
  }
  WireReader headers(message.subspan(4, total - 4));
  while (headers.remaining() > 0) {
    uint32_t length = headers.U32();
    if (length < 6 || length - 4 > headers.remaining()) {
      throw ProtocolError("a header of " + std::to_string(length) + " bytes in ALL_HEADERS");
    }
    headers.Skip(length - 4);
  }
  return total;
}

std::string ParseSqlBatch(std::span<const uint8_t> message, uint32_t tds_version) {
  size_t start = tds_version >= kTds72 ? AllHeadersLength(message) : 0;
  std::span<const uint8_t> text = message.subspan(start);
  if (text.size() % 2 != 0) {
    throw ProtocolError("a SQL batch of an odd number of bytes (" + std::to_string(text.size()) +
                        ")");
  }
  return Utf8FromUtf16Le(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

TransactionRequest ParseTransactionRequest(std::span<const uint8_t> message, uint32_t tds_version) {
  size_t start = tds_version >= kTds72 ? AllHeadersLength(message) : 0;
  WireReader r(message.subspan(start));
  TransactionRequest t;
  uint16_t kind = r.U16();
  switch (kind) {
    case 5:  // begin: isolation level, name
      t.kind = TransactionRequest::Kind::kBegin;
      t.isolation_level = r.U8();
      t.name = r.BVarChar();
      break;
    case 7:  // commit or rollback: name, then flags (1: begin a new one: isolation level, name)
    case 8:
      t.kind = static_cast<TransactionRequest::Kind>(kind);
      t.name = r.BVarChar();
      t.begin_after = (r.U8() & 0x01) != 0;
      if (t.begin_after) {
        t.isolation_level = r.U8();
        r.BVarChar();  // the new transaction's name
      }
      break;
    case 9:  // save: the savepoint's name
      t.kind = TransactionRequest::Kind::kSave;
      t.name = r.BVarChar();
      break;
    default:
      throw ProtocolError("transaction manager request " + std::to_string(kind) +
                          " is not supported");
  }
  return t;
}

}  // namespace engine::tds
