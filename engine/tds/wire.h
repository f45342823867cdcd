// Bytes on the TDS wire: little-endian integers, UTF-16LE text with a one- or two-byte character
// count, and a reader that checks every length against what the message holds.
//
// Thread safety: plain functions and values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine::tds {

void PutU8(std::string& out, uint8_t v);
void PutU16(std::string& out, uint16_t v);  // little-endian
void PutU32(std::string& out, uint32_t v);
void PutU64(std::string& out, uint64_t v);
void PutU16Be(std::string& out, uint16_t v);
void PutU32Be(std::string& out, uint32_t v);
// B_VARCHAR: a one-byte count of UTF-16 units, then the text (cut at 255 units).
void PutBVarChar(std::string& out, std::string_view utf8);
// US_VARCHAR: a two-byte count of UTF-16 units, then the text (cut at 65535 units).
void PutUsVarChar(std::string& out, std::string_view utf8);
// B_VARBYTE: a one-byte length, then the bytes. REQUIRES: bytes.size() <= 255.
void PutBVarByte(std::string& out, std::string_view bytes);

// Reads a received message front to back. Every read past the end throws ProtocolError.
class WireReader {
 public:
  explicit WireReader(std::span<const uint8_t> data) : data_(data) {}
  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  uint16_t U16Be();
  std::string_view Bytes(size_t n);
  // B_VARCHAR as UTF-8.
  std::string BVarChar();
  void Skip(size_t n) { Bytes(n); }
  size_t position() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

}  // namespace engine::tds
