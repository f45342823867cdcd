// The tokens of a TDS response, each appended to a byte string: result sets (COLMETADATA, ROW,
// NBCROW), completion (DONE, DONEPROC, DONEINPROC), messages (ERROR, INFO), environment changes,
// the login acknowledgement and a procedure's return status and output values.
//
// The TDS version matters where the format changed: 7.1 has 2-byte line numbers, 4-byte row
// counts and 2-byte user types, and no PLP (the (max) types go out as text, ntext and image);
// NBCROW is 7.3's.
//
// Thread safety: plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/execution/result_sink.h"
#include "engine/types/value.h"

namespace engine::tds {

enum class TokenType : uint8_t {
  kReturnStatus = 0x79,
  kColMetadata = 0x81,
  kError = 0xAA,
  kInfo = 0xAB,
  kReturnValue = 0xAC,
  kLoginAck = 0xAD,
  kRow = 0xD1,
  kNbcRow = 0xD2,
  kEnvChange = 0xE3,
  kDone = 0xFD,
  kDoneProc = 0xFE,
  kDoneInProc = 0xFF,
};

// DONE status bits.
inline constexpr uint16_t kDoneFinal = 0x00;
inline constexpr uint16_t kDoneMore = 0x01;
inline constexpr uint16_t kDoneError = 0x02;
inline constexpr uint16_t kDoneInTransaction = 0x04;
inline constexpr uint16_t kDoneCount = 0x10;
inline constexpr uint16_t kDoneAttention = 0x20;
inline constexpr uint16_t kDoneServerError = 0x100;

// DONE's current command for a SELECT.
inline constexpr uint16_t kCommandSelect = 0xC1;

enum class EnvChangeType : uint8_t {
  kDatabase = 1,
  kLanguage = 2,
  kPacketSize = 4,
  kCollation = 7,
  kBeginTransaction = 8,
  kCommitTransaction = 9,
  kRollbackTransaction = 10,
  kResetConnection = 18,
};

// The collation the server reports and sends with every character column:
// SQL_Latin1_General_CP1_CI_AS (LCID 0x0409, code page 1252, sort order 52).
inline constexpr std::string_view kCollation{"\x09\x04\xD0\x00\x34", 5};

// An ERROR or INFO as the server sends it.
struct ServerMessage {
  int32_t number = 0;
  uint8_t state = 1;
  uint8_t severity = 0;  // above 10: an ERROR token; 10 and below: INFO
  std::string text;
  std::string server;
  std::string procedure;
  int32_t line = 1;
};

// An engine error or numbered message as the server sends it (line 1 when the error has none).
ServerMessage MessageOf(const SqlError& e, const std::string& server);

void AppendMessage(std::string& out, const ServerMessage& m, uint32_t tds_version);
void AppendDone(std::string& out, TokenType token, uint16_t status, uint16_t command,
                uint64_t count, uint32_t tds_version);
// An environment change whose values are text (database, language, packet size).
void AppendEnvChange(std::string& out, EnvChangeType type, std::string_view new_value,
                     std::string_view old_value);
// An environment change whose values are bytes (collation, transactions, reset).
void AppendEnvChangeBytes(std::string& out, EnvChangeType type, std::string_view new_value,
                          std::string_view old_value);
// LOGINACK: the interface (Transact-SQL), the TDS version, the program name and its version.
void AppendLoginAck(std::string& out, uint32_t tds_version);
void AppendReturnStatus(std::string& out, int32_t status);

void AppendColMetadata(std::string& out, const std::vector<ColumnInfo>& columns,
                       uint32_t tds_version);
// A ROW, or an NBCROW when the version has it and its null bitmap is smaller than the NULLs it
// spares. Values of another type than their column's are converted to it.
void AppendRow(std::string& out, const std::vector<ColumnInfo>& columns,
               const std::vector<Value>& row, uint32_t tds_version);
// RETURNVALUE: an output parameter of a procedure (status 0x01).
void AppendReturnValue(std::string& out, uint16_t ordinal, std::string_view name,
                       const SqlType& type, const Value& value, uint32_t tds_version);

}  // namespace engine::tds
