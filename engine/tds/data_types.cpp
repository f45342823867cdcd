// TYPE_INFO and value bytes of every engine type.
#include "engine/tds/data_types.h"

#include <algorithm>
#include <cstring>

#include "engine/common/utf16.h"
#include "engine/tds/fixed_size_types.h"
#include "engine/tds/login.h"
#include "engine/tds/tds_types.h"
#include "engine/tds/tokens.h"
#include "engine/tds/wire.h"
#include "engine/types/operations.h"

namespace engine::tds {
namespace {

// A type id as the byte TYPE_INFO carries.
constexpr uint8_t Id(TdsType t) {
  return static_cast<uint8_t>(t);
}

constexpr int64_t kTicksPerDay = 300LL * 86400;
constexpr uint64_t kPlpNull = ~uint64_t{0};
constexpr uint16_t kVarNull = 0xFFFF;
constexpr uint16_t kMaxLength = 0xFFFF;  // the (max) types' length in TYPE_INFO

bool IsMax(const SqlType& t) {
  return t.length == SqlType::kMax &&
         (t.id == TypeId::kVarChar || t.id == TypeId::kNVarChar || t.id == TypeId::kVarBinary);
}

bool IsPlp(const SqlType& t, uint32_t v) {
  return IsMax(t) && v >= kTds72;
}

// How a LOB column is sent: text, ntext or image.
uint8_t LobWireType(const SqlType& t) {
  if (t.IsUnicode()) return Id(TdsType::kNText);
  if (t.IsCharacter()) return Id(TdsType::kText);
  return Id(TdsType::kImage);
}

size_t DecimalSize(int precision) {
  if (precision <= 9) return 5;
  if (precision <= 19) return 9;
  if (precision <= 28) return 13;
  return 17;
}

// Character text as the collation's code page (1252) bytes: one byte a character, '?' for a
// character the code page lacks.
std::string CodePageBytes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t next = i + 1;
    while (next < utf8.size() && (static_cast<uint8_t>(utf8[next]) & 0xC0) == 0x80) ++next;
    out.push_back(static_cast<char>(CodePageByte(utf8.substr(i, next - i))));
    i = next;
  }
  return out;
}

// The bytes a character or binary value sends.
std::string DataBytes(const SqlType& t, const Value& v) {
  if (t.IsUnicode()) return Utf16LeFromUtf8(v.str());
  if (t.IsCharacter()) return CodePageBytes(v.str());
  return v.str();
}

void AppendPlp(std::string& out, const std::string& bytes) {
  PutU64(out, bytes.size());
  if (!bytes.empty()) {
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
  }
  PutU32(out, 0);  // the terminating chunk
}

void AppendFloat(std::string& out, const SqlType& t, double d) {
  if (t.id == TypeId::kReal) {
    auto f = static_cast<float>(d);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU8(out, 4);
    PutU32(out, bits);
  } else {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    PutU8(out, 8);
    PutU64(out, bits);
  }
}

void AppendDecimal(std::string& out, const SqlType& t, Int128 mantissa) {
  size_t size = DecimalSize(t.precision);
  PutU8(out, static_cast<uint8_t>(size));
  PutU8(out, mantissa < 0 ? 0 : 1);
  Int128 magnitude = mantissa < 0 ? -mantissa : mantissa;  // at most 38 digits: no overflow
  for (size_t i = 1; i < size; ++i) {
    PutU8(out, static_cast<uint8_t>(magnitude & 0xFF));
    magnitude >>= 8;
  }
}

void AppendDateTime(std::string& out, const SqlType& t, int64_t ticks) {
  int64_t days = ticks >= 0 ? ticks / kTicksPerDay : -((-ticks + kTicksPerDay - 1) / kTicksPerDay);
  int64_t time = ticks - days * kTicksPerDay;
  if (t.id == TypeId::kSmallDateTime) {
    PutU8(out, 4);
    PutU16(out, static_cast<uint16_t>(days));
    PutU16(out, static_cast<uint16_t>(time / (300 * 60)));
  } else {
    PutU8(out, 8);
    PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(days)));
    PutU32(out, static_cast<uint32_t>(time));
  }
}

}  // namespace

bool SentAsLob(const SqlType& t, uint32_t v) {
  return t.IsLob() || (IsMax(t) && v < kTds72);
}

void AppendTypeInfo(std::string& out, const SqlType& t, uint32_t v) {
  if (SentAsLob(t, v)) {
    PutU8(out, LobWireType(t));
    PutU32(out, t.IsUnicode() ? 0x7FFFFFFE : 0x7FFFFFFF);
    if (t.IsCharacter()) out += kCollation;
    return;
  }
  auto length = [&](int32_t bytes) {
    PutU16(out, IsMax(t) ? kMaxLength : static_cast<uint16_t>(std::clamp(bytes, 1, 8000)));
  };
  switch (t.id) {
    case TypeId::kNull:
      PutU8(out, Id(TdsType::kIntN));
      PutU8(out, 4);
      return;
    case TypeId::kBit:
    case TypeId::kTinyInt:
    case TypeId::kSmallInt:
    case TypeId::kInt:
    case TypeId::kBigInt:
    case TypeId::kSmallMoney:
    case TypeId::kMoney:
    case TypeId::kReal:
    case TypeId::kFloat:
    case TypeId::kSmallDateTime:
    case TypeId::kDateTime: {
      const FixedSizeType fixed = *FixedSizeOf(t.id);
      PutU8(out, Id(fixed.family));
      PutU8(out, fixed.size);
      return;
    }
    case TypeId::kDecimal:
      PutU8(out, Id(TdsType::kDecimalN));
      PutU8(out, static_cast<uint8_t>(DecimalSize(t.precision)));
      PutU8(out, t.precision);
      PutU8(out, t.scale);
      return;
    case TypeId::kChar:
    case TypeId::kVarChar:
      PutU8(out, t.id == TypeId::kChar ? Id(TdsType::kBigChar) : Id(TdsType::kBigVarChar));
      length(t.length);
      out += kCollation;
      return;
    case TypeId::kNChar:
    case TypeId::kNVarChar:
      PutU8(out, t.id == TypeId::kNChar ? Id(TdsType::kNChar) : Id(TdsType::kNVarChar));
      length(2 * std::min(t.length, 4000));
      out += kCollation;
      return;
    case TypeId::kBinary:
    case TypeId::kVarBinary:
      PutU8(out, t.id == TypeId::kBinary ? Id(TdsType::kBigBinary) : Id(TdsType::kBigVarBinary));
      length(t.length);
      return;
    case TypeId::kUniqueIdentifier:
      PutU8(out, Id(TdsType::kGuid));
      PutU8(out, 16);
      return;
    case TypeId::kText:
    case TypeId::kNText:
    case TypeId::kImage:
      return;  // sent as LOBs above
  }
}

size_t NullSize(const SqlType& t, uint32_t v) {
  if (SentAsLob(t, v)) return 1;
  if (IsPlp(t, v)) return 8;
  if (t.IsCharacter() || t.IsBinary()) return 2;
  return 1;
}

void AppendValue(std::string& out, const SqlType& t, const Value& given, uint32_t v) {
  if (given.is_null() || t.id == TypeId::kNull) {
    if (SentAsLob(t, v)) {
      PutU8(out, 0);  // no text pointer
    } else if (IsPlp(t, v)) {
      PutU64(out, kPlpNull);
    } else if (t.IsCharacter() || t.IsBinary()) {
      PutU16(out, kVarNull);
    } else {
      PutU8(out, 0);
    }
    return;
  }
  const bool same =
      given.type().id == t.id && (t.id != TypeId::kDecimal || given.type().scale == t.scale);
  const Value converted = same ? Value() : ConvertValue(given, t);
  const Value& value = same ? given : converted;
  if (SentAsLob(t, v)) {
    std::string bytes = DataBytes(t, value);
    PutU8(out, 16);
    out.append(16, '\0');  // text pointer
    out.append(8, '\0');   // timestamp
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out += bytes;
    return;
  }
  if (IsPlp(t, v)) {
    AppendPlp(out, DataBytes(t, value));
    return;
  }
  switch (t.id) {
    case TypeId::kNull:
      return;  // NULL above
    case TypeId::kBit:
    case TypeId::kTinyInt:
    case TypeId::kSmallInt:
    case TypeId::kInt:
    case TypeId::kBigInt: {
      const size_t size = FixedSizeOf(t.id)->size;
      PutU8(out, static_cast<uint8_t>(size));
      auto bits = static_cast<uint64_t>(value.int_value());
      for (size_t i = 0; i < size; ++i) PutU8(out, static_cast<uint8_t>(bits >> (8 * i)));
      return;
    }
    case TypeId::kDecimal:
      AppendDecimal(out, t, value.mantissa());
      return;
    case TypeId::kSmallMoney:
    case TypeId::kMoney: {
      auto m = static_cast<int64_t>(value.mantissa());
      if (t.id == TypeId::kSmallMoney) {
        PutU8(out, 4);
        PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(m)));
      } else {
        PutU8(out, 8);
        auto bits = static_cast<uint64_t>(m);
        PutU32(out, static_cast<uint32_t>(bits >> 32));  // the high half first
        PutU32(out, static_cast<uint32_t>(bits));
      }
      return;
    }
    case TypeId::kReal:
    case TypeId::kFloat:
      AppendFloat(out, t, value.float_value());
      return;
    case TypeId::kSmallDateTime:
    case TypeId::kDateTime:
      AppendDateTime(out, t, value.ticks());
      return;
    case TypeId::kChar:
    case TypeId::kVarChar:
    case TypeId::kNChar:
    case TypeId::kNVarChar:
    case TypeId::kBinary:
    case TypeId::kVarBinary: {
      std::string bytes = DataBytes(t, value);
      if (bytes.size() > 0xFFFE) bytes.resize(0xFFFE);
      PutU16(out, static_cast<uint16_t>(bytes.size()));
      out += bytes;
      return;
    }
    case TypeId::kUniqueIdentifier: {
      // The 16 bytes in the order SQL Server stores them, as CONVERT to binary(16) gives them.
      Value bytes = ConvertValue(value, SqlType{TypeId::kBinary, 16, 0, 0});
      PutU8(out, 16);
      out += bytes.str();
      return;
    }
    case TypeId::kText:
    case TypeId::kNText:
    case TypeId::kImage:
      return;  // sent as LOBs above
  }
}

}  // namespace engine::tds
