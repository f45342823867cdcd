// Token encoding: everything but the data types' own formats (data_types.cpp).
#include "engine/tds/tokens.h"

#include "engine/tds/data_types.h"
#include "engine/tds/login.h"
#include "engine/tds/wire.h"

namespace engine::tds {
namespace {

// A token whose body follows a two-byte length.
void AppendWithLength(std::string& out, TokenType token, const std::string& body) {
  PutU8(out, static_cast<uint8_t>(token));
  PutU16(out, static_cast<uint16_t>(body.size()));
  out += body;
}

// A column's user type and flags (nullable), before its TYPE_INFO.
void AppendColumnHead(std::string& out, uint32_t tds_version) {
  if (tds_version >= kTds72) {
    PutU32(out, 0);
  } else {
    PutU16(out, 0);
  }
  PutU16(out, 0x0001);  // fNullable
}

}  // namespace

ServerMessage MessageOf(const SqlError& e, const std::string& server) {
  return {e.number(),
          static_cast<uint8_t>(e.state()),
          static_cast<uint8_t>(e.severity()),
          e.message(),
          server,
          e.procedure(),
          e.line() > 0 ? e.line() : 1};
}

void AppendMessage(std::string& out, const ServerMessage& m, uint32_t tds_version) {
  std::string body;
  PutU32(body, static_cast<uint32_t>(m.number));
  PutU8(body, m.state);
  PutU8(body, m.severity);
  PutUsVarChar(body, m.text);
  PutBVarChar(body, m.server);
  PutBVarChar(body, m.procedure);
  if (tds_version >= kTds72) {
    PutU32(body, static_cast<uint32_t>(m.line));
  } else {
    PutU16(body, static_cast<uint16_t>(m.line));
  }
  AppendWithLength(out, m.severity > 10 ? TokenType::kError : TokenType::kInfo, body);
}

void AppendDone(std::string& out, TokenType token, uint16_t status, uint16_t command,
                uint64_t count, uint32_t tds_version) {
  PutU8(out, static_cast<uint8_t>(token));
  PutU16(out, status);
  PutU16(out, command);
  if (tds_version >= kTds72) {
    PutU64(out, count);
  } else {
    PutU32(out, static_cast<uint32_t>(count));
  }
}

void AppendEnvChange(std::string& out, EnvChangeType type, std::string_view new_value,
                     std::string_view old_value) {
  std::string body;
  PutU8(body, static_cast<uint8_t>(type));
  PutBVarChar(body, new_value);
  PutBVarChar(body, old_value);
  AppendWithLength(out, TokenType::kEnvChange, body);
}

void AppendEnvChangeBytes(std::string& out, EnvChangeType type, std::string_view new_value,
                          std::string_view old_value) {
  std::string body;
  PutU8(body, static_cast<uint8_t>(type));
  PutBVarByte(body, new_value);
  PutBVarByte(body, old_value);
  AppendWithLength(out, TokenType::kEnvChange, body);
}

void AppendLoginAck(std::string& out, uint32_t tds_version) {
  std::string body;
  PutU8(body, 1);  // the Transact-SQL interface
  PutU32Be(body, tds_version);
  PutBVarChar(body, "Microsoft SQL Server");
  PutU8(body, 15);  // 15.0.2000, the version PRELOGIN reports
  PutU8(body, 0);
  PutU16Be(body, 2000);
  AppendWithLength(out, TokenType::kLoginAck, body);
}

void AppendReturnStatus(std::string& out, int32_t status) {
  PutU8(out, static_cast<uint8_t>(TokenType::kReturnStatus));
  PutU32(out, static_cast<uint32_t>(status));
}

void AppendColMetadata(std::string& out, const std::vector<ColumnInfo>& columns,
                       uint32_t tds_version) {
  PutU8(out, static_cast<uint8_t>(TokenType::kColMetadata));
  PutU16(out, static_cast<uint16_t>(columns.size()));
  for (const ColumnInfo& c : columns) {
    AppendColumnHead(out, tds_version);
    AppendTypeInfo(out, c.type, tds_version);
    if (SentAsLob(c.type, tds_version)) {
      // The table the column comes from: none named.
      if (tds_version >= kTds72) {
        PutU8(out, 0);
      } else {
        PutU16(out, 0);
      }
    }
    PutBVarChar(out, c.name);
  }
}

void AppendRow(std::string& out, const std::vector<ColumnInfo>& columns,
               const std::vector<Value>& row, uint32_t tds_version) {
  size_t spared = 0;
  for (size_t i = 0; i < row.size(); ++i) {
    if (row[i].is_null()) spared += NullSize(columns[i].type, tds_version);
  }
  const size_t bitmap_size = (row.size() + 7) / 8;
  const bool nbc = tds_version >= kTds73A && spared > bitmap_size;
  if (nbc) {
    PutU8(out, static_cast<uint8_t>(TokenType::kNbcRow));
    std::string bitmap(bitmap_size, '\0');
    for (size_t i = 0; i < row.size(); ++i) {
      if (row[i].is_null()) bitmap[i / 8] = static_cast<char>(bitmap[i / 8] | (1 << (i % 8)));
    }
    out += bitmap;
  } else {
    PutU8(out, static_cast<uint8_t>(TokenType::kRow));
  }
  for (size_t i = 0; i < row.size(); ++i) {
    if (nbc && row[i].is_null()) continue;
    AppendValue(out, columns[i].type, row[i], tds_version);
  }
}

void AppendReturnValue(std::string& out, uint16_t ordinal, std::string_view name,
                       const SqlType& type, const Value& value, uint32_t tds_version) {
  PutU8(out, static_cast<uint8_t>(TokenType::kReturnValue));
  PutU16(out, ordinal);
  PutBVarChar(out, name);
  PutU8(out, 0x01);  // an output parameter
  AppendColumnHead(out, tds_version);
  AppendTypeInfo(out, type, tds_version);
  AppendValue(out, type, value, tds_version);
}

}  // namespace engine::tds
