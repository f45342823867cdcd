// libFuzzer target: arbitrary bytes into ParseRpcMessage. Only ProtocolError, and SqlError 242 for
// a date beyond datetime's range, may escape; every decoded text is valid UTF-8 no longer than
// what the message could carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/common/error.h"
#include "engine/common/utf16.h"
#include "engine/tds/login.h"
#include "engine/tds/rpc.h"

namespace {

void CheckText(const engine::Value& v, size_t message_size) {
  if (v.is_null() || !(v.type().IsCharacter() || v.type().IsBinary())) return;
  // Text decoded from the message: at most 3 bytes of UTF-8 per byte sent (code page 1252).
  if (v.str().size() > 3 * message_size) std::abort();
  if (v.type().IsCharacter() && engine::Utf16ToUtf8(engine::Utf8ToUtf16(v.str())) != v.str()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As a TDS 7.4 message (ALL_HEADERS first) and as a 7.1 one (none).
  for (uint32_t version : {engine::tds::kTds74, engine::tds::kTds71}) {
    try {
      for (const engine::tds::RpcRequest& r : engine::tds::ParseRpcMessage({data, size}, version)) {
        for (const engine::tds::RpcParameter& p : r.params) CheckText(p.value, size);
      }
    } catch (const engine::tds::ProtocolError&) {
    } catch (const engine::SqlError& e) {
      if (e.number() != 242) std::abort();
    }
  }
  return 0;
}
