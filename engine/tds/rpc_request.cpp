// ParseRpcMessage: an RPC request message decoded into engine values. The message is untrusted
// input: every length and offset is checked against the buffer before it is used, and anything
// that breaks the layout throws ProtocolError.
//
// Layout: ALL_HEADERS (TDS 7.2 and later), then one or more requests separated by a batch flag
// (0x80, or 0xFF from TDS 7.2 on; 0xFE for "no exec"), each request being
//   name (US_VARCHAR) or 0xFFFF + procedure id, option flags (USHORT), parameters;
// and each parameter
//   name (B_VARCHAR), status flags (BYTE), TYPE_INFO, value (TYPE_VARBYTE).
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/common/utf16.h"
#include "engine/tds/fixed_size_types.h"
#include "engine/tds/login.h"
#include "engine/tds/rpc.h"
#include "engine/tds/rpc_errors.h"
#include "engine/tds/tds_types.h"
#include "engine/types/operations.h"

namespace engine::tds {
namespace {

constexpr uint16_t kProcIdSwitch = 0xFFFF;
constexpr uint16_t kUnlimited = 0xFFFF;  // a (max) type's length in TYPE_INFO: the value is PLP
constexpr uint16_t kCharBinNull = 0xFFFF;
constexpr uint32_t kLongNull = 0xFFFFFFFF;
constexpr uint64_t kPlpNull = 0xFFFFFFFFFFFFFFFF;
constexpr uint64_t kPlpUnknownLength = 0xFFFFFFFFFFFFFFFE;
constexpr uint8_t kByRefValue = 0x01;
constexpr uint8_t kDefaultValue = 0x02;
constexpr uint8_t kEncrypted = 0x08;
constexpr size_t kCollationSize = 5;

// datetime: 1/300 second ticks; its range is 1753-01-01 .. 9999-12-31 in days from 1900-01-01.
constexpr int64_t kTicksPerDay = 86400LL * 300;
constexpr int64_t kFirstDay = -53690;
constexpr int64_t kLastDay = 2958463;
constexpr int64_t kDaysFrom0001To1900 = 693595;

bool IsBatchFlag(uint8_t b) {
  return b == 0x80 || b == 0xFF || b == 0xFE;
}

// Reads the message front to back; every read is checked against what is left.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  bool done() const { return pos_ == data_.size(); }
  size_t left() const { return data_.size() - pos_; }

  uint8_t Peek(const char* what) const {
    Need(1, what);
    return data_[pos_];
  }
  std::span<const uint8_t> Bytes(size_t n, const char* what) {
    Need(n, what);
    std::span<const uint8_t> s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // An unsigned little-endian integer of `n` bytes (n <= 8).
  uint64_t Unsigned(size_t n, const char* what) {
    uint64_t v = 0;
    std::span<const uint8_t> b = Bytes(n, what);
    for (size_t i = n; i-- > 0;) v = (v << 8) | b[i];
    return v;
  }
  uint8_t U8(const char* what) { return static_cast<uint8_t>(Unsigned(1, what)); }
  uint16_t U16(const char* what) { return static_cast<uint16_t>(Unsigned(2, what)); }
  uint32_t U32(const char* what) { return static_cast<uint32_t>(Unsigned(4, what)); }
  uint64_t U64(const char* what) { return Unsigned(8, what); }

 private:
  void Need(size_t n, const char* what) const {
    if (n > left()) throw ProtocolError(std::string("RPC request cut short in ") + what);
  }

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// The signed integer of the `n` low bytes of `v`.
int64_t SignExtend(uint64_t v, size_t n) {
  if (n >= 8) return static_cast<int64_t>(v);
  uint64_t sign = uint64_t{1} << (n * 8 - 1);
  return static_cast<int64_t>((v ^ sign) - sign);
}

std::string Utf16Text(std::span<const uint8_t> bytes, const char* what) {
  if (bytes.size() % 2 != 0) throw ProtocolError(std::string("odd byte count in UTF-16 ") + what);
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return Utf16ToUtf8(units);
}

// Single-byte text in the server's code page (the default collation's, as the engine keeps it).
std::string CodePageText(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += CodePageChar(b);
    }
  }
  return out;
}

// What TYPE_INFO says about a parameter.
struct TypeInfo {
  TdsType type = TdsType::kNull;
  uint32_t max_length = 0;  // bytes; for fixed types the value's size
  uint8_t precision = 0;
  uint8_t scale = 0;  // decimal scale, or fractional second digits of the time types
  SqlType sql;
  bool plp() const { return max_length == kUnlimited && sql.length == SqlType::kMax; }
};

SqlType Sized(TypeId id, int32_t length) {
  return {id, length, 0, 0};
}

// The integer, bit, float, money and datetime types by their value's size.
SqlType BySize(TdsType family, uint32_t size) {
  if (std::optional<TypeId> id = FixedSizeTypeOf(family, size)) return SqlType::Of(*id);
  throw ProtocolError("wrong length " + std::to_string(size) + " in TYPE_INFO");
}

// The size of a time of `scale` fractional digits.
uint32_t TimeSize(uint8_t scale) {
  return scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
}

uint8_t TimeScale(Reader& r) {
  uint8_t scale = r.U8("a time scale");
  if (scale > 7) throw ProtocolError("time scale " + std::to_string(scale) + " beyond 7");
  return scale;
}

TypeInfo ReadTypeInfo(Reader& r) {
  TypeInfo t;
  uint8_t id = r.U8("TYPE_INFO");
  t.type = static_cast<TdsType>(id);
  auto fixed = [&](TdsType family, uint32_t size) {
    t.max_length = size;
    t.sql = BySize(family, size);
  };
  switch (t.type) {
    case TdsType::kNull:
      break;
    case TdsType::kInt1:
      fixed(TdsType::kIntN, 1);
      break;
    case TdsType::kInt2:
      fixed(TdsType::kIntN, 2);
      break;
    case TdsType::kInt4:
      fixed(TdsType::kIntN, 4);
      break;
    case TdsType::kInt8:
      fixed(TdsType::kIntN, 8);
      break;
    case TdsType::kBit:
      fixed(TdsType::kBitN, 1);
      break;
    case TdsType::kFlt4:
      fixed(TdsType::kFltN, 4);
      break;
    case TdsType::kFlt8:
      fixed(TdsType::kFltN, 8);
      break;
    case TdsType::kMoney4:
      fixed(TdsType::kMoneyN, 4);
      break;
    case TdsType::kMoney:
      fixed(TdsType::kMoneyN, 8);
      break;
    case TdsType::kDateTim4:
      fixed(TdsType::kDateTimN, 4);
      break;
    case TdsType::kDateTime:
      fixed(TdsType::kDateTimN, 8);
      break;
    case TdsType::kIntN:
    case TdsType::kBitN:
    case TdsType::kFltN:
    case TdsType::kMoneyN:
    case TdsType::kDateTimN:
      t.max_length = r.U8("TYPE_INFO length");
      t.sql = BySize(t.type, t.max_length);
      break;
    case TdsType::kGuid:
      t.max_length = r.U8("TYPE_INFO length");
      if (t.max_length != 16) throw ProtocolError("uniqueidentifier of a length other than 16");
      t.sql = SqlType::Of(TypeId::kUniqueIdentifier);
      break;
    case TdsType::kDecimal:
    case TdsType::kNumeric:
    case TdsType::kDecimalN:
    case TdsType::kNumericN:
      t.max_length = r.U8("TYPE_INFO length");
      t.precision = r.U8("a decimal precision");
      t.scale = r.U8("a decimal scale");
      if (t.max_length < 2 || t.max_length > 17 || t.precision < 1 || t.precision > 38 ||
          t.scale > t.precision) {
        throw ProtocolError("bad decimal TYPE_INFO");
      }
      t.sql = SqlType::Decimal(t.precision, t.scale);
      break;
    case TdsType::kDateN:
      t.max_length = 3;
      t.sql = SqlType::DateTime();
      break;
    case TdsType::kTimeN:
      t.scale = TimeScale(r);
      t.max_length = TimeSize(t.scale);
      t.sql = SqlType::DateTime();
      break;
    case TdsType::kDateTime2N:
      t.scale = TimeScale(r);
      t.max_length = TimeSize(t.scale) + 3;
      t.sql = SqlType::DateTime();
      break;
    case TdsType::kDateTimeOffsetN:
      t.scale = TimeScale(r);
      t.max_length = TimeSize(t.scale) + 5;
      t.sql = SqlType::DateTime();
      break;
    case TdsType::kBigVarChar:
    case TdsType::kBigChar:
    case TdsType::kBigVarBinary:
    case TdsType::kBigBinary:
    case TdsType::kNVarChar:
    case TdsType::kNChar: {
      t.max_length = r.U16("TYPE_INFO length");
      bool unicode = t.type == TdsType::kNVarChar || t.type == TdsType::kNChar;
      bool binary = t.type == TdsType::kBigVarBinary || t.type == TdsType::kBigBinary;
      bool variable = t.type == TdsType::kBigVarChar || t.type == TdsType::kNVarChar ||
                      t.type == TdsType::kBigVarBinary;
      if (!binary) r.Bytes(kCollationSize, "a collation");
      int32_t length;
      if (t.max_length == kUnlimited) {
        if (!variable) throw ProtocolError("a fixed-length type of unlimited length");
        length = SqlType::kMax;
      } else {
        if (t.max_length > 8000 || (unicode && t.max_length % 2 != 0)) {
          throw ProtocolError("bad length " + std::to_string(t.max_length) + " in TYPE_INFO");
        }
        // A zero length (an empty value) is declared one long, as the shortest type SQL has.
        length =
            std::max<int32_t>(1, static_cast<int32_t>(unicode ? t.max_length / 2 : t.max_length));
      }
      TypeId kind = t.type == TdsType::kBigVarChar     ? TypeId::kVarChar
                    : t.type == TdsType::kBigChar      ? TypeId::kChar
                    : t.type == TdsType::kNVarChar     ? TypeId::kNVarChar
                    : t.type == TdsType::kNChar        ? TypeId::kNChar
                    : t.type == TdsType::kBigVarBinary ? TypeId::kVarBinary
                                                       : TypeId::kBinary;
      t.sql = Sized(kind, length);
      break;
    }
    case TdsType::kText:
    case TdsType::kNText:
    case TdsType::kImage:
      t.max_length = r.U32("TYPE_INFO length");
      if (t.type != TdsType::kImage) r.Bytes(kCollationSize, "a collation");
      t.sql = SqlType::Of(t.type == TdsType::kText    ? TypeId::kText
                          : t.type == TdsType::kNText ? TypeId::kNText
                                                      : TypeId::kImage);
      break;
    default: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      throw ProtocolError(std::string("unknown data type 0x") + kHex[id >> 4] + kHex[id & 15] +
                          " in an RPC parameter");
    }
  }
  return t;
}

// A value of the character and binary types from its bytes.
Value FromBytes(const TypeInfo& t, std::span<const uint8_t> bytes) {
  if (t.sql.IsUnicode()) return Value::String(Utf16Text(bytes, "text"), t.sql);
  if (t.sql.IsCharacter()) return Value::String(CodePageText(bytes), t.sql);
  return Value::Binary(std::string(bytes.begin(), bytes.end()), t.sql);
}

// A (max) value as partially length-prefixed data: the total length (or "unknown", or NULL),
// then chunks, each with its length, up to a chunk of length 0.
Value ReadPlp(Reader& r, const TypeInfo& t) {
  uint64_t total = r.U64("a PLP length");
  if (total == kPlpNull) return Value::Null(t.sql);
  if (total != kPlpUnknownLength && total > r.left()) {
    throw ProtocolError("PLP length beyond the message");
  }
  std::string data;
  while (true) {
    uint32_t chunk = r.U32("a PLP chunk length");
    if (chunk == 0) break;
    std::span<const uint8_t> b = r.Bytes(chunk, "a PLP chunk");
    data.append(b.begin(), b.end());
  }
  if (total != kPlpUnknownLength && total != data.size()) {
    throw ProtocolError("PLP chunks that do not add up to the PLP length");
  }
  auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return FromBytes(t, bytes);
}

Value DecimalValue(const TypeInfo& t, std::span<const uint8_t> b) {
  if (b.size() < 2) throw ProtocolError("bad decimal length");
  // The sign byte (1 positive, 0 negative), then up to 16 bytes of magnitude.
  __extension__ typedef unsigned __int128 Magnitude;
  Magnitude magnitude = 0;
  for (size_t i = b.size(); i-- > 1;) magnitude = (magnitude << 8) | b[i];
  Magnitude limit = 1;
  for (int i = 0; i < t.precision; ++i) limit *= 10;
  if (magnitude >= limit) throw ProtocolError("decimal value beyond its precision");
  Int128 mantissa = static_cast<Int128>(magnitude);
  return Value::Decimal(b[0] == 0 ? -mantissa : mantissa, t.precision, t.scale);
}

// The time part of time, datetime2 and datetimeoffset: 10^-scale seconds since midnight, as
// datetime ticks (1/300 second, rounded).
int64_t TimeTicks(uint64_t units, uint8_t scale) {
  int64_t per_second = 1;
  for (int i = 0; i < scale; ++i) per_second *= 10;
  if (units >= static_cast<uint64_t>(86400 * per_second)) {
    throw ProtocolError("time of day beyond 24 hours");
  }
  return (static_cast<int64_t>(units) * 300 + per_second / 2) / per_second;
}

// Days since 0001-01-01 and ticks of the day as datetime, or 242 beyond its range.
Value WireDateTime(uint64_t days_from_0001, int64_t ticks_of_day, int64_t offset_ticks,
                   const char* type_name) {
  int64_t days = static_cast<int64_t>(days_from_0001) - kDaysFrom0001To1900;
  int64_t ticks = days * kTicksPerDay + ticks_of_day + offset_ticks;
  if (ticks < kFirstDay * kTicksPerDay || ticks >= (kLastDay + 1) * kTicksPerDay) {
    throw errors::WireDateOutOfRange(type_name);
  }
  return Value::DateTime(ticks);
}

Value FixedValue(const TypeInfo& t, std::span<const uint8_t> b) {
  uint64_t raw = 0;
  for (size_t i = b.size(); i-- > 0;) raw = (raw << 8) | b[i];
  switch (t.sql.id) {
    case TypeId::kBit:
      return Value::Bit(raw != 0);
    case TypeId::kTinyInt:
      return Value::Integer(TypeId::kTinyInt, static_cast<int64_t>(raw));
    case TypeId::kSmallInt:
    case TypeId::kInt:
    case TypeId::kBigInt:
      return Value::Integer(t.sql.id, SignExtend(raw, b.size()));
    case TypeId::kReal: {
      uint32_t bits = static_cast<uint32_t>(raw);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return Value::Real(f);
    }
    case TypeId::kFloat: {
      double d;
      std::memcpy(&d, &raw, sizeof d);
      return Value::Float(d);
    }
    case TypeId::kSmallMoney:
      return Value::Money(SignExtend(raw, 4), TypeId::kSmallMoney);
    case TypeId::kMoney: {
      // The high four bytes first, then the low four.
      uint64_t v = (raw << 32) | (raw >> 32);
      return Value::Money(static_cast<int64_t>(v), TypeId::kMoney);
    }
    case TypeId::kSmallDateTime: {
      int64_t days = static_cast<int64_t>(raw & 0xFFFF);
      int64_t minutes = static_cast<int64_t>(raw >> 16);
      if (minutes >= 1440) throw ProtocolError("smalldatetime beyond 24 hours");
      return Value::DateTime(days * kTicksPerDay + minutes * 60 * 300, TypeId::kSmallDateTime);
    }
    case TypeId::kDateTime: {
      int64_t days = SignExtend(raw & 0xFFFFFFFF, 4);
      int64_t ticks = static_cast<int64_t>(raw >> 32);
      if (ticks >= kTicksPerDay || days < kFirstDay || days > kLastDay) {
        throw ProtocolError("datetime beyond its range");
      }
      return Value::DateTime(days * kTicksPerDay + ticks);
    }
    default:
      throw ProtocolError("a value of no known size");
  }
}

Value ReadValue(Reader& r, const TypeInfo& t) {
  switch (t.type) {
    case TdsType::kNull:
      return Value();
    case TdsType::kInt1:
    case TdsType::kInt2:
    case TdsType::kInt4:
    case TdsType::kInt8:
    case TdsType::kBit:
    case TdsType::kFlt4:
    case TdsType::kFlt8:
    case TdsType::kMoney4:
    case TdsType::kMoney:
    case TdsType::kDateTim4:
    case TdsType::kDateTime:
      return FixedValue(t, r.Bytes(t.max_length, "a value"));
    case TdsType::kBigVarChar:
    case TdsType::kBigChar:
    case TdsType::kBigVarBinary:
    case TdsType::kBigBinary:
    case TdsType::kNVarChar:
    case TdsType::kNChar: {
      if (t.plp()) return ReadPlp(r, t);
      uint16_t length = r.U16("a value length");
      if (length == kCharBinNull) return Value::Null(t.sql);
      if (length > t.max_length) throw ProtocolError("value longer than its TYPE_INFO length");
      return FromBytes(t, r.Bytes(length, "a value"));
    }
    case TdsType::kText:
    case TdsType::kNText:
    case TdsType::kImage: {
      uint32_t length = r.U32("a value length");
      if (length == kLongNull) return Value::Null(t.sql);
      if (length > t.max_length) throw ProtocolError("value longer than its TYPE_INFO length");
      return FromBytes(t, r.Bytes(length, "a value"));
    }
    default:
      break;
  }
  // The types whose value has a one-byte length, 0 meaning NULL.
  uint8_t length = r.U8("a value length");
  if (length == 0) return Value::Null(t.sql);
  if (length > t.max_length) throw ProtocolError("value longer than its TYPE_INFO length");
  std::span<const uint8_t> b = r.Bytes(length, "a value");
  switch (t.type) {
    case TdsType::kIntN:
    case TdsType::kBitN:
    case TdsType::kFltN:
    case TdsType::kMoneyN:
    case TdsType::kDateTimN:
      if (length != t.max_length) break;
      return FixedValue(t, b);
    case TdsType::kGuid: {
      if (length != 16) break;
      Value bytes = Value::Binary(std::string(b.begin(), b.end()), Sized(TypeId::kBinary, 16));
      return ConvertValue(bytes, t.sql);
    }
    case TdsType::kDecimal:
    case TdsType::kNumeric:
    case TdsType::kDecimalN:
    case TdsType::kNumericN:
      return DecimalValue(t, b);
    case TdsType::kDateN: {
      if (length != 3) break;
      uint64_t days = b[0] | (b[1] << 8) | (b[2] << 16);
      return WireDateTime(days, 0, 0, "date");
    }
    case TdsType::kTimeN:
    case TdsType::kDateTime2N:
    case TdsType::kDateTimeOffsetN: {
      if (length != t.max_length) break;
      size_t time_size = TimeSize(t.scale);
      uint64_t units = 0;
      for (size_t i = time_size; i-- > 0;) units = (units << 8) | b[i];
      int64_t ticks = TimeTicks(units, t.scale);
      if (t.type == TdsType::kTimeN) return WireDateTime(kDaysFrom0001To1900, ticks, 0, "time");
      uint64_t days = b[time_size] | (b[time_size + 1] << 8) | (b[time_size + 2] << 16);
      if (t.type == TdsType::kDateTime2N) return WireDateTime(days, ticks, 0, "datetime2");
      // Sent in UTC with the offset: datetime takes the local time the offset gives.
      int64_t offset = SignExtend(b[time_size + 3] | (b[time_size + 4] << 8), 2);
      if (offset < -840 || offset > 840) throw ProtocolError("time zone offset beyond 14 hours");
      return WireDateTime(days, ticks, offset * 60 * 300, "datetimeoffset");
    }
    default:
      break;
  }
  throw ProtocolError("wrong value length " + std::to_string(length));
}

RpcParameter ReadParameter(Reader& r) {
  RpcParameter p;
  uint8_t name_length = r.U8("a parameter name length");
  p.name = Utf16Text(r.Bytes(size_t{name_length} * 2, "a parameter name"), "name");
  uint8_t status = r.U8("parameter status flags");
  if (status & kEncrypted) throw ProtocolError("encrypted parameters are not supported");
  p.output = (status & kByRefValue) != 0;
  p.is_default = (status & kDefaultValue) != 0;
  TypeInfo t = ReadTypeInfo(r);
  p.type = t.sql;
  p.value = ReadValue(r, t);
  return p;
}

RpcRequest ReadRequest(Reader& r) {
  RpcRequest req;
  uint16_t name_length = r.U16("a procedure name length");
  if (name_length == kProcIdSwitch) {
    req.proc_id = r.U16("a procedure id");
  } else {
    if (name_length == 0) throw ProtocolError("RPC request without a procedure");
    req.proc_name = Utf16Text(r.Bytes(size_t{name_length} * 2, "a procedure name"), "name");
  }
  req.option_flags = r.U16("option flags");
  while (!r.done() && !IsBatchFlag(r.Peek("a parameter"))) req.params.push_back(ReadParameter(r));
  return req;
}

// ALL_HEADERS: its total length (itself included), then headers each with its own length and
// type; they must fill the total exactly. Their content (transaction descriptor, trace activity)
// is the wire layer's business.
void SkipAllHeaders(Reader& r) {
  uint32_t total = r.U32("ALL_HEADERS");
  if (total < 4 || total - 4 > r.left()) throw ProtocolError("bad ALL_HEADERS length");
  uint32_t used = 4;
  while (used < total) {
    uint32_t length = r.U32("a header length");
    if (length < 6 || length > total - used) throw ProtocolError("bad header length");
    r.Bytes(length - 4, "a header");
    used += length;
  }
}

}  // namespace

std::vector<RpcRequest> ParseRpcMessage(std::span<const uint8_t> message, uint32_t tds_version) {
  Reader r(message);
  if (tds_version >= kTds72) SkipAllHeaders(r);
  std::vector<RpcRequest> requests;
  requests.push_back(ReadRequest(r));
  while (!r.done()) {
    r.U8("a batch flag");  // ReadRequest stops only at one
    if (r.done()) break;   // a flag may end the message
    requests.push_back(ReadRequest(r));
  }
  return requests;
}

}  // namespace engine::tds
