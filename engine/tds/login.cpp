// PRELOGIN and LOGIN7 decoding, and the PRELOGIN answer.
#include "engine/tds/login.h"

#include <utility>
#include <vector>

#include "engine/common/utf16.h"
#include "engine/tds/rpc.h"
#include "engine/tds/wire.h"

namespace engine::tds {
namespace {

enum PreloginOption : uint8_t {
  kVersion = 0,
  kEncryption = 1,
  kInstOpt = 2,
  kThreadId = 3,
  kMars = 4,
  kTerminator = 0xFF,
};

// The version the server reports (major, minor, build), in PRELOGIN and LOGINACK alike.
constexpr uint8_t kMajor = 15;
constexpr uint8_t kMinor = 0;
// Goes out high byte first: 2000 is sent as 07 D0.
constexpr uint16_t kBuild = 2000;

// LOGIN7's fixed part: up to ibChangePassword for 7.1, up to cbSSPILong from 7.2.
constexpr size_t kFixed71 = 86;
constexpr size_t kFixed72 = 94;

// Undoes the client's scrambling, which swaps the two halves of each byte and then XORs it with
// A5, by taking the steps in reverse. The letter a (61) arrives as B3; B3 XOR A5 is 16, and
// swapping gives 61.
std::string Unscramble(std::string_view scrambled) {
  std::string bytes(scrambled);
  for (char& c : bytes) {
    auto b = static_cast<uint8_t>(static_cast<uint8_t>(c) ^ 0xA5);
    c = static_cast<char>(static_cast<uint8_t>(b << 4 | b >> 4));
  }
  return bytes;
}

}  // namespace

// Each list entry is a token, an offset and a length, five bytes in all, with offsets counted from
// the start of the payload. Unknown tokens are range-checked and then ignored; of a repeated
// option the last one counts.
PreloginRequest ParsePrelogin(std::span<const uint8_t> payload) {
  PreloginRequest request;
  WireReader options(payload);
  for (;;) {
    uint8_t token = options.U8();
    if (token == kTerminator) break;
    uint16_t offset = options.U16Be();
    uint16_t length = options.U16Be();
    if (size_t{offset} + length > payload.size()) {
      throw ProtocolError("PRELOGIN option " + std::to_string(token) + " runs past the payload");
    }
    std::span<const uint8_t> data = payload.subspan(offset, length);
    // An option of length zero keeps its default, as there is no first byte to read.
    if (token == kEncryption && length >= 1) {
      // The mask leaves 0 to 3, and each of those is an Encryption enumerator, so the cast cannot
      // yield an unnamed value.
      uint8_t e = data[0] & 0x03;  // the high bits ask for a client certificate
      request.encryption = static_cast<Encryption>(e);
    } else if (token == kMars && length >= 1) {
      request.mars = data[0] != 0;
    }
  }
  return request;
}

Encryption AnswerEncryption(Encryption client, bool have_certificate) {
  if (!have_certificate) return Encryption::kNotSupported;
  switch (client) {
    case Encryption::kOff:
      return Encryption::kOff;
    case Encryption::kOn:
    case Encryption::kRequired:
      // A client that requires encryption is also told kOn; kRequired is never sent back.
      return Encryption::kOn;
    case Encryption::kNotSupported:
      break;
  }
  return Encryption::kNotSupported;
}

std::string PreloginResponse(Encryption encryption) {
  std::vector<std::pair<uint8_t, std::string>> options;
  std::string version;
  PutU8(version, kMajor);
  PutU8(version, kMinor);
  PutU16Be(version, kBuild);
  PutU16Be(version, 0);  // sub-build
  options.emplace_back(kVersion, version);
  options.emplace_back(kEncryption, std::string(1, static_cast<char>(encryption)));
  options.emplace_back(kInstOpt, std::string(1, '\0'));
  options.emplace_back(kThreadId, std::string());
  options.emplace_back(kMars, std::string(1, '\0'));
  std::string head, data;
  // Data starts after the five-byte entries and the terminator: 5 * 5 + 1 = 26. VERSION is then at
  // 26 with 6 bytes, ENCRYPTION at 32, INSTOPT at 33, and the empty THREADID shares offset 34 with
  // MARS, for 35 bytes in total.
  size_t offset = options.size() * 5 + 1;
  for (const auto& [token, bytes] : options) {
    PutU8(head, token);
    PutU16Be(head, static_cast<uint16_t>(offset + data.size()));
    PutU16Be(head, static_cast<uint16_t>(bytes.size()));
    data += bytes;
  }
  PutU8(head, kTerminator);
  return head + data;
}

Login7 ParseLogin7(std::span<const uint8_t> payload) {
  WireReader r(payload);
  uint32_t length = r.U32();
  if (length > payload.size()) {
    throw ProtocolError("LOGIN7 says " + std::to_string(length) + " bytes; the message has " +
                        std::to_string(payload.size()));
  }
  Login7 login;
  uint32_t version = r.U32();
  // The major version sits in the top byte, so versions compare as plain numbers.
  if (version < kTds71) {
    throw ProtocolError("TDS version " + std::to_string(version >> 24) + "." +
                        std::to_string(version & 0xFF) + " is not supported (7.1 to 7.4 are)");
  }
  login.tds_version = version > kTds74 ? kTds74 : version;
  const size_t fixed = login.tds_version >= kTds72 ? kFixed72 : kFixed71;
  // Ensures that the fixed fields read below lie inside the record and not in bytes that follow
  // it.
  if (length < fixed) {
    throw ProtocolError("a LOGIN7 record of " + std::to_string(length) + " bytes");
  }
  login.packet_size = r.U32();
  r.Skip(12);  // client program version, process id, connection id
  uint8_t flags1 = r.U8();
  uint8_t flags2 = r.U8();
  uint8_t type_flags = r.U8();
  // The reader now stands at byte 36, where the offset and count pairs begin.
  r.Skip(1 + 8);  // option flags 3, time zone, LCID
  (void)flags1;
  login.integrated_security = (flags2 & 0x80) != 0;
  login.read_only_intent = (type_flags & 0x20) != 0;

  const std::span<const uint8_t> record = payload.first(length);
  // The text at an (offset, count of UTF-16 units) pair of the record.
  auto text = [&](bool scrambled) {
    // Each call consumes the next four bytes of the fixed part, even for an empty field.
    uint16_t offset = r.U16();
    uint16_t units = r.U16();
    size_t bytes = size_t{units} * 2;
    // Returns before the range check, so an empty field may carry any offset.
    if (units == 0) return std::string();
    // An offset below the fixed part would read the header itself as text. The count is in UTF-16
    // units, so 6 units at offset 94 need a record of at least 106 bytes.
    if (offset < fixed || size_t{offset} + bytes > record.size()) {
      throw ProtocolError("a LOGIN7 field at offset " + std::to_string(offset) + " of " +
                          std::to_string(bytes) + " bytes lies outside the " +
                          std::to_string(record.size()) + "-byte record");
    }
    std::string_view raw(reinterpret_cast<const char*>(record.data()) + offset, bytes);
    // Unscrambling works on the raw bytes and so has to come before the UTF-16 conversion.
    return Utf8FromUtf16Le(scrambled ? Unscramble(raw) : std::string(raw));
  };
  // These calls follow the order of the pairs in the record; moving one would put text in the
  // wrong field.
  login.host_name = text(false);
  login.user_name = text(false);
  login.password = text(true);
  login.app_name = text(false);
  login.server_name = text(false);
  r.Skip(4);    // extension (feature data) or unused
  // The result is dropped, but the call moves the reader on to the language pair.
  text(false);  // client interface library name
  login.language = text(false);
  login.database = text(false);
  return login;
}

}  // namespace engine::tds
