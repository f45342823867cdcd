// Conversions to and from binary types and uniqueidentifier.
//
// Numbers become their big-endian bytes (int 4 bytes, money its 8-byte scaled integer, float its
// IEEE bits), right-aligned when fitted to a length; text becomes its code-page bytes (nvarchar:
// UTF-16LE), left-aligned. datetime is 4 bytes of days and 4 of ticks; decimal is precision,
// scale, a zero byte, sign (1 positive) and the little-endian mantissa.
#include <algorithm>
#include <cstring>

#include "engine/common/ascii.h"
#include "engine/common/utf16.h"
#include "engine/types/convert_internal.h"
#include "engine/types/decimal_math.h"
#include "engine/types/operations.h"
#include "engine/types/text_util.h"
#include "engine/types/type_errors.h"

namespace engine::convert {
namespace {

// Turns SQL values into the bytes of a binary value and back, and does the same for
// uniqueidentifier text. ToBinary has BytesOf lay out the bytes by type family and report their
// alignment, then cuts or pads them to the target length. FromBinary reads integers, money, dates
// and decimals back out of such bytes and throws for other targets. ToGuid takes stored bytes or
// typed text and yields upper-case display text. Both GUID directions go through one byte-order
// table, so they must change together.
std::string BigEndian(uint64_t v, int bytes) {
  std::string out(static_cast<size_t>(bytes), '\0');
  for (int i = bytes - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
    v >>= 8;
  }
  return out;
}

// The last `bytes` bytes (left-padded with zeros) as a signed big-endian integer.
int64_t ReadBigEndian(std::string_view data, int bytes) {
  uint64_t v = 0;
  size_t n = static_cast<size_t>(bytes);
  // Input longer than the width loses its leading bytes and shorter input counts as zero-padded on
  // the left, so empty data reads as 0.
  std::string_view tail = data.size() > n ? data.substr(data.size() - n) : data;
  for (unsigned char b : tail) v = (v << 8) | b;
  // Only full-width input can be negative: for 4 bytes, FF FF FF FF gives -1 but a lone FF gives
  // 255. Width 8 is left out because its sign bit is already in place and a shift by 64 would be
  // undefined.
  if (bytes < 8 && tail.size() == n && (v >> (bytes * 8 - 1)) & 1) {
    v |= ~uint64_t{0} << (bytes * 8);  // sign-extend
  }
  return static_cast<int64_t>(v);
}

int IntegerBytes(TypeId id) {
  switch (id) {
    case TypeId::kBit:
    case TypeId::kTinyInt:
      return 1;
    case TypeId::kSmallInt:
      return 2;
    case TypeId::kInt:
      return 4;
    default:
      return 8;
  }
}

// Gives -1 for a non-hex character, which callers test for before combining two digits.
int Nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAsciiChar(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hex digits to bytes; nullopt on a non-hex character.
std::optional<std::string> FromHex(std::string_view hex) {
  std::string out;
  size_t i = 0;
  // An odd digit count is read as if a zero stood in front, so ABC becomes 0A BC. Consuming the
  // first digit here leaves whole pairs for the loop, which reads two characters at a time without
  // a bounds check.
  if (hex.size() % 2 == 1) {
    int n = Nibble(hex[0]);
    if (n < 0) return std::nullopt;
    out.push_back(static_cast<char>(n));
    i = 1;
  }
  for (; i < hex.size(); i += 2) {
    int hi = Nibble(hex[i]), lo = Nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

// Display-order byte positions in the order the first three groups are stored (little-endian).
constexpr int kGuidStorageOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

// Needs at least 16 bytes already in display order. The dashes go before bytes 4, 6, 8 and 10,
// which makes the 8-4-4-4-12 form.
std::string GuidText(std::string_view display_bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    auto b = static_cast<unsigned char>(display_bytes[i]);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// The bytes of a value and whether they align right (numbers) when fitted to a length.
std::string BytesOf(const Value& v, int style, const SqlType& to, bool* right_align) {
  const SqlType& t = v.type();
  *right_align = true;
  switch (FamilyOf(t)) {
    case Family::kBit:
    case Family::kInteger:
      return BigEndian(static_cast<uint64_t>(v.int_value()), IntegerBytes(t.id));
    case Family::kMoney:
      return BigEndian(static_cast<uint64_t>(static_cast<int64_t>(v.mantissa())),
                       t.id == TypeId::kMoney ? 8 : 4);
    case Family::kApprox: {
      if (t.id == TypeId::kReal) {
        // Narrowing to float first makes the 4 bytes the single-precision pattern rather than half
        // of a double.
        auto f = static_cast<float>(v.float_value());
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return BigEndian(bits, 4);
      }
      double d = v.float_value();
      uint64_t bits;
      std::memcpy(&bits, &d, sizeof bits);
      return BigEndian(bits, 8);
    }
    case Family::kDateTime: {
      // Rounds the day down, not toward zero, so the time within the day is never negative. One
      // tick before day 0 gives day -1 and a remainder of kTicksPerDay - 1.
      int64_t days = v.ticks() >= 0 ? v.ticks() / kTicksPerDay
                                    : -((-v.ticks() + kTicksPerDay - 1) / kTicksPerDay);
      int64_t in_day = v.ticks() - days * kTicksPerDay;
      if (t.id == TypeId::kSmallDateTime) {
        // The time part is whole minutes, with any seconds dropped; at most 1439, it fits in 2
        // bytes.
        return BigEndian(static_cast<uint64_t>(days), 2) +
               BigEndian(static_cast<uint64_t>(in_day / (60 * kTicksPerSecond)), 2);
      }
      return BigEndian(static_cast<uint64_t>(days), 4) +
             BigEndian(static_cast<uint64_t>(in_day), 4);
    }
    case Family::kDecimal: {
      *right_align = false;
      Int128 m = v.mantissa();
      auto mag = static_cast<dec::UInt128>(m < 0 ? -m : m);
      // Each width is the smallest group of 4 bytes that holds every mantissa of that precision: 9
      // digits fit in 32 bits, 19 in 64, 28 in 96 and 38 in 128. For example, 1.23 as decimal(5,2)
      // becomes 05 02 00 01 7B 00 00 00.
      int width = t.precision <= 9 ? 4 : t.precision <= 19 ? 8 : t.precision <= 28 ? 12 : 16;
      std::string out{static_cast<char>(t.precision), static_cast<char>(t.scale), '\0',
                      static_cast<char>(m < 0 ? 0 : 1)};
      for (int i = 0; i < width; ++i) {
        out.push_back(static_cast<char>(static_cast<uint8_t>(mag)));
        mag >>= 8;
      }
      return out;
    }
    case Family::kChar:
    case Family::kText: {
      *right_align = false;
      // These two styles read the text as hex digits instead of taking its characters. Style 1
      // demands a 0x prefix; style 2 takes bare digits, so a prefix there fails on the x.
      if (style == 1 || style == 2) {
        std::string_view s = v.str();
        if (style == 1) {
          if (s.size() < 2 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) {
            throw errors::ErrorConvertingDataType(t, to);
          }
          s.remove_prefix(2);
        }
        auto bytes = FromHex(s);
        if (!bytes) throw errors::ErrorConvertingDataType(t, to);
        return *bytes;
      }
      std::string out;
      for (char32_t c : text::Decode(v.str())) out.push_back(static_cast<char>(c < 256 ? c : '?'));
      return out;
    }
    case Family::kNChar:
    case Family::kNText: {
      *right_align = false;
      return Utf16LeFromUtf8(v.str());
    }
    case Family::kGuid: {
      *right_align = false;
      std::string display = GuidDisplayBytes(v.str());
      std::string out(16, '\0');
      for (size_t i = 0; i < 16; ++i) out[i] = display[static_cast<size_t>(kGuidStorageOrder[i])];
      return out;
    }
    default:
      *right_align = false;
      return v.str();
  }
}

}  // namespace

std::string GuidDisplayBytes(std::string_view text) {
  std::string out;
  // Takes digits in pairs and skips a dash only where a pair would start. Text that runs out early
  // leaves zero bytes at the end. Digits are not validated here, so callers must pass well-formed
  // GUID text.
  for (size_t i = 0; i + 1 < text.size() && out.size() < 16; ++i) {
    if (text[i] == '-') continue;
    out.push_back(static_cast<char>(Nibble(text[i]) * 16 + Nibble(text[i + 1])));
    ++i;
  }
  out.resize(16, '\0');
  return out;
}

Value ToBinary(const Value& v, const SqlType& to, int style) {
  bool right_align = false;
  std::string bytes = BytesOf(v, style, to, &right_align);
  // Unbounded and LOB targets take the bytes as they are, since there is no length to fit them to.
  if (to.length != SqlType::kMax && !to.IsLob()) {
    auto n = static_cast<size_t>(to.length);
    if (bytes.size() > n) {
      // Numbers keep their low-order end and the rest keeps its beginning: int 1 cut to 2 bytes is
      // 00 01, while 'ABC' cut to 2 bytes is 41 42.
      bytes = right_align ? bytes.substr(bytes.size() - n) : bytes.substr(0, n);
    }
    // Only fixed-length binary is padded, on the side opposite the alignment; a variable-length
    // target keeps the shorter value.
    if (to.id == TypeId::kBinary && bytes.size() < n) {
      if (right_align) {
        bytes.insert(0, n - bytes.size(), '\0');
      } else {
        bytes.append(n - bytes.size(), '\0');
      }
    }
  }
  return Value::Binary(std::move(bytes), to);
}

Value FromBinary(const Value& v, const SqlType& to) {
  std::string_view data = v.str();
  switch (to.id) {
    case TypeId::kBit:
      return Value::Bit(ReadBigEndian(data, 1) != 0);
    case TypeId::kTinyInt:
      // A single byte of 80 or above comes back sign-extended, so the mask restores the unsigned
      // value: FF reads as -1 and becomes 255.
      return Value::Integer(to.id, ReadBigEndian(data, 1) & 0xFF);
    case TypeId::kSmallInt:
    case TypeId::kInt:
    case TypeId::kBigInt:
      return Value::Integer(to.id, ReadBigEndian(data, IntegerBytes(to.id)));
    case TypeId::kSmallMoney:
      return Value::Money(ReadBigEndian(data, 4), to.id);
    case TypeId::kMoney:
      return Value::Money(ReadBigEndian(data, 8), to.id);
    case TypeId::kDateTime: {
      std::string padded(data.substr(0, std::min<size_t>(data.size(), 8)));
      // Short data supplies the low-order bytes, so a lone 01 means day 0, tick 1.
      padded.insert(0, 8 - padded.size(), '\0');
      int64_t days = ReadBigEndian(padded.substr(0, 4), 4);
      int64_t in_day = ReadBigEndian(padded.substr(4), 4);
      return ConvertValue(Value::DateTime(days * kTicksPerDay + in_day), to);
    }
    case TypeId::kSmallDateTime: {
      std::string padded(data.substr(0, std::min<size_t>(data.size(), 4)));
      padded.insert(0, 4 - padded.size(), '\0');
      // Both halves are unsigned here, unlike the 4-byte day count of datetime; the mask undoes
      // the sign extension, so FF FF is day 65535.
      int64_t days = ReadBigEndian(padded.substr(0, 2), 2) & 0xFFFF;
      int64_t minutes = ReadBigEndian(padded.substr(2), 2) & 0xFFFF;
      return Value::DateTime(days * kTicksPerDay + minutes * 60 * kTicksPerSecond, to.id);
    }
    case TypeId::kDecimal: {
      // The four header bytes must be present; a header with no mantissa after it reads as zero.
      if (data.size() < 4) throw errors::ErrorConvertingDataType(v.type(), to);
      int precision = static_cast<unsigned char>(data[0]);
      int scale = static_cast<unsigned char>(data[1]);
      if (precision < 1 || precision > 38 || scale > precision) {
        throw errors::ErrorConvertingDataType(v.type(), to);
      }
      dec::UInt128 mag = 0;
      // Walks from the last byte down to index 4 because the mantissa is little-endian. The cap of
      // 20 is the header plus 16 bytes, all that mag can hold; later bytes are ignored.
      for (size_t i = std::min<size_t>(data.size(), 20); i-- > 4;) {
        mag = (mag << 8) | static_cast<unsigned char>(data[i]);
      }
      auto m = static_cast<Int128>(mag);
      if (data[3] == 0) m = -m;
      // The intermediate value takes the scale from the header but the full 38 digits, leaving the
      // fit to the target's own precision and scale to ConvertValue.
      return ConvertValue(Value::Decimal(m, 38, scale), to, ConversionKind::kExplicit);
    }
    default:
      break;
  }
  // Floating-point targets end here too: BytesOf can write them as binary, but there is no way
  // back.
  throw errors::ExplicitConversionNotAllowed(v.type(), to);
}

Value ToGuid(const Value& v) {
  SqlType to = SqlType::Of(TypeId::kUniqueIdentifier);
  if (v.type().IsBinary()) {
    std::string stored(v.str().substr(0, 16));
    // Short binary is zero-filled at the end and anything past 16 bytes is dropped. Stored bytes
    // 00 to 0F display as 03020100-0504-0706-0809-0A0B0C0D0E0F.
    stored.resize(16, '\0');
    std::string display(16, '\0');
    for (size_t i = 0; i < 16; ++i) display[static_cast<size_t>(kGuidStorageOrder[i])] = stored[i];
    return Value::String(GuidText(display), to);
  }
  std::string_view s = v.str();
  if (!s.empty() && s[0] == '{') {
    // An opening brace requires its partner exactly 37 characters later; what follows the closing
    // brace is ignored.
    if (s.size() < 38 || s[37] != '}') throw errors::UniqueIdentifierFromStringFailed();
    s = s.substr(1, 36);
  }
  // Text after the 36 characters of the form is ignored, as SQL Server does.
  if (s.size() < 36) throw errors::UniqueIdentifierFromStringFailed();
  s = s.substr(0, 36);
  for (size_t i = 0; i < 36; ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : Nibble(s[i]) < 0) throw errors::UniqueIdentifierFromStringFailed();
  }
  // Upper case matches what GuidText produces, so both branches return the same spelling for the
  // same value.
  return Value::String(UpperAscii(s), to);
}

}  // namespace engine::convert
