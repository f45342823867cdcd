// The two messages that open a connection: PRELOGIN (version and encryption are agreed) and
// LOGIN7 (who logs in, to which database, with which TDS version and packet size).
//
// Thread safety: plain functions and values.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine::tds {

// PRELOGIN's ENCRYPTION option.
enum class Encryption : uint8_t { kOff = 0, kOn = 1, kNotSupported = 2, kRequired = 3 };

struct PreloginRequest {
  Encryption encryption = Encryption::kOff;  // kOff when the client sent no ENCRYPTION option
  bool mars = false;
};

// Decodes a client's PRELOGIN payload. Throws ProtocolError when an option's offset or length
// runs outside the payload or the option list has no terminator.
PreloginRequest ParsePrelogin(std::span<const uint8_t> payload);

// The server's ENCRYPTION answer to a client's: without a certificate, not supported; with one,
// off for a client that has it off (TLS then covers the login alone), on for a client that
// requires it (the whole connection), not supported for a client that cannot encrypt.
Encryption AnswerEncryption(Encryption client, bool have_certificate);

// The server's PRELOGIN answer: VERSION, ENCRYPTION, INSTOPT, THREADID and MARS (off).
std::string PreloginResponse(Encryption encryption);

// TDS versions as LOGIN7 carries them (little-endian) and LOGINACK sends them (big-endian).
inline constexpr uint32_t kTds71 = 0x71000001;
inline constexpr uint32_t kTds72 = 0x72090002;
inline constexpr uint32_t kTds73A = 0x730A0003;
inline constexpr uint32_t kTds73B = 0x730B0003;
inline constexpr uint32_t kTds74 = 0x74000004;

struct Login7 {
  uint32_t tds_version = 0;  // the version the connection speaks (at most kTds74)
  uint32_t packet_size = 0;  // as asked; 0 for the server's default
  bool integrated_security = false;
  bool read_only_intent = false;
  std::string host_name, user_name, password, app_name, server_name, language, database;
};

// Decodes a LOGIN7 payload: every offset and length is checked against the record's own length
// and the payload; the password is unscrambled. A client asking for a version above 7.4 gets
// 7.4. Throws ProtocolError for a malformed record or a version below 7.1.
Login7 ParseLogin7(std::span<const uint8_t> payload);

}  // namespace engine::tds
