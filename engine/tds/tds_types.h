// The data type ids of the TDS protocol, as TYPE_INFO carries them in requests and responses.
#pragma once

#include <cstdint>

namespace engine::tds {

enum class TdsType : uint8_t {
  // Fixed length: no length in TYPE_INFO, the value's size is the type's.
  kNull = 0x1F,
  kInt1 = 0x30,
  kBit = 0x32,
  kInt2 = 0x34,
  kInt4 = 0x38,
  kDateTim4 = 0x3A,
  kFlt4 = 0x3B,
  kMoney = 0x3C,
  kDateTime = 0x3D,
  kFlt8 = 0x3E,
  kMoney4 = 0x7A,
  kInt8 = 0x7F,
  // Variable length with a one-byte length (0 = NULL in values).
  kGuid = 0x24,
  kIntN = 0x26,
  kDecimal = 0x37,
  kNumeric = 0x3F,
  kBitN = 0x68,
  kDecimalN = 0x6A,
  kNumericN = 0x6C,
  kFltN = 0x6D,
  kMoneyN = 0x6E,
  kDateTimN = 0x6F,
  kDateN = 0x28,            // no length in TYPE_INFO
  kTimeN = 0x29,            // TYPE_INFO carries the scale
  kDateTime2N = 0x2A,       // TYPE_INFO carries the scale
  kDateTimeOffsetN = 0x2B,  // TYPE_INFO carries the scale
  // Variable length with a two-byte length (0xFFFF = NULL); a maximum of 0xFFFF means (max), sent
  // as partially length-prefixed chunks.
  kBigVarBinary = 0xA5,
  kBigVarChar = 0xA7,
  kBigBinary = 0xAD,
  kBigChar = 0xAF,
  kNVarChar = 0xE7,
  kNChar = 0xEF,
  // Variable length with a four-byte length.
  kImage = 0x22,
  kText = 0x23,
  kNText = 0x63,
};

}  // namespace engine::tds
