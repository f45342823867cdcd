// Little-endian integers and UTF-16 text on the TDS wire.
#include "engine/tds/wire.h"

#include <algorithm>

#include "engine/common/utf16.h"
#include "engine/tds/rpc.h"

namespace engine::tds {
namespace {

// The UTF-16LE bytes of `utf8`, cut to `max_units` units (never inside a surrogate pair).
std::string Utf16Limited(std::string_view utf8, size_t max_units) {
  std::string bytes = Utf16LeFromUtf8(utf8);
  if (bytes.size() > 2 * max_units) {
    size_t cut = 2 * max_units;
    auto hi = static_cast<uint8_t>(bytes[cut - 1]);
    if (hi >= 0xD8 && hi <= 0xDB) cut -= 2;  // a high surrogate whose pair would be cut off
    bytes.resize(cut);
  }
  return bytes;
}

}  // namespace

void PutU8(std::string& out, uint8_t v) {
  out.push_back(static_cast<char>(v));
}
void PutU16(std::string& out, uint16_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16Be(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}
void PutU32Be(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutBVarChar(std::string& out, std::string_view utf8) {
  std::string bytes = Utf16Limited(utf8, 255);
  PutU8(out, static_cast<uint8_t>(bytes.size() / 2));
  out += bytes;
}

void PutUsVarChar(std::string& out, std::string_view utf8) {
  std::string bytes = Utf16Limited(utf8, 65535);
  PutU16(out, static_cast<uint16_t>(bytes.size() / 2));
  out += bytes;
}

void PutBVarByte(std::string& out, std::string_view bytes) {
  PutU8(out, static_cast<uint8_t>(bytes.size()));
  out += bytes;
}

std::string_view WireReader::Bytes(size_t n) {
  if (n > remaining()) {
    throw ProtocolError("a field of " + std::to_string(n) + " bytes runs past the end of the " +
                        std::to_string(data_.size()) + "-byte message");
  }
  std::string_view out(reinterpret_cast<const char*>(data_.data()) + pos_, n);
  pos_ += n;
  return out;
}

uint8_t WireReader::U8() {
  return static_cast<uint8_t>(Bytes(1)[0]);
}

uint16_t WireReader::U16() {
  std::string_view b = Bytes(2);
  return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
}

uint32_t WireReader::U32() {
  std::string_view b = Bytes(4);
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
  return v;
}

uint64_t WireReader::U64() {
  uint64_t lo = U32();
  uint64_t hi = U32();
  return lo | hi << 32;
}

uint16_t WireReader::U16Be() {
  std::string_view b = Bytes(2);
  return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) << 8 | static_cast<uint8_t>(b[1]));
}

std::string WireReader::BVarChar() {
  size_t units = U8();
  return Utf8FromUtf16Le(Bytes(2 * units));
}

}  // namespace engine::tds
