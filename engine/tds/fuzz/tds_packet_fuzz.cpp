// libFuzzer target: arbitrary bytes as what a client sends. They are read as packets into a
// message (header checks, reassembly), and the message is decoded as each request kind would be:
// PRELOGIN, LOGIN7, a SQL batch and a transaction manager request, for TDS 7.1 and 7.4. Only
// ProtocolError may escape a decoder; a crash, a sanitizer report or another exception is a
// finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "engine/tds/login.h"
#include "engine/tds/packet.h"
#include "engine/tds/requests.h"
#include "engine/tds/rpc.h"

namespace {

// The input as a client's side of a connection; what the server writes is dropped.
class BytesStream : public engine::tds::Stream {
 public:
  BytesStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Read(uint8_t* out, size_t n) override {
    n = std::min(n, size_ - at_);
    if (n > 0) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return n;
  }
  void Write(const uint8_t*, size_t) override {}
  bool Readable() override { return at_ < size_; }
  void SetReadTimeout(std::optional<std::chrono::milliseconds>) override {}

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

template <typename F>
void Decode(F decode) {
  try {
    decode();
  } catch (const engine::tds::ProtocolError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace engine::tds;
  BytesStream stream(data, size);
  for (int messages = 0; messages < 4; ++messages) {
    std::optional<Message> m;
    try {
      m = ReadMessage(stream);
    } catch (const ProtocolError&) {
      return 0;
    }
    if (!m) return 0;
    std::span<const uint8_t> p(m->payload);
    Decode([&] { ParsePrelogin(p); });
    Decode([&] { ParseLogin7(p); });
    for (uint32_t version : {kTds71, kTds74}) {
      Decode([&] { ParseSqlBatch(p, version); });
      Decode([&] { ParseTransactionRequest(p, version); });
    }
  }
  return 0;
}
