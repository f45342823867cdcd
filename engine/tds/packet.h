// TDS packets: the 8-byte header, a message reassembled from its packets, and a response split
// into packets of the negotiated size.
//
// A packet is: type, status (bit 0: end of message), length (big-endian, header included), SPID
// (big-endian), packet number, window; then length - 8 bytes of payload. A message is the
// payloads of its packets up to the one whose status has the end-of-message bit.
//
// Thread safety: a PacketReader or PacketWriter is used by one thread (the connection's).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::tds {

// Packet types.
enum class PacketType : uint8_t {
  kSqlBatch = 1,
  kRpc = 3,
  kTabularResult = 4,
  kAttention = 6,
  kTransactionManager = 14,
  kLogin7 = 16,
  kPrelogin = 18,
};

// Status bits of a packet header.
inline constexpr uint8_t kStatusEndOfMessage = 0x01;
inline constexpr uint8_t kStatusResetConnection = 0x08;
inline constexpr uint8_t kStatusResetConnectionSkipTran = 0x10;

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kMinPacketSize = 512;
inline constexpr size_t kMaxPacketSize = 32767;
inline constexpr size_t kDefaultPacketSize = 4096;
// The largest message the server accepts from a client (a batch of this many bytes).
inline constexpr size_t kMaxMessageSize = 64u << 20;

struct PacketHeader {
  PacketType type;
  uint8_t status;
  uint16_t length;  // header included
  uint16_t spid;
  uint8_t packet_id;
};

// Decodes a header. Throws ProtocolError when its length is below the header's own size or above
// kMaxPacketSize.
PacketHeader ParsePacketHeader(std::span<const uint8_t, kHeaderSize> bytes);

// Where packets are read from and written to: a socket, or a TLS session over one.
class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `n` bytes; returns 0 when the peer closed. Throws ProtocolError on a timeout.
  virtual size_t Read(uint8_t* data, size_t n) = 0;
  // Writes all `n` bytes. Throws ProtocolError when the peer is gone.
  virtual void Write(const uint8_t* data, size_t n) = 0;
  // Whether bytes can be read now without waiting.
  virtual bool Readable() = 0;
  // Reads from now on give up after `timeout`; nullopt waits for ever.
  virtual void SetReadTimeout(std::optional<std::chrono::milliseconds> timeout) = 0;
};

// Reads exactly `n` bytes of one `unit` (a packet, a TLS record) from `stream`; false when the
// peer closed before the first byte and `clean_eof` allows that. Throws ProtocolError when it
// closed part way.
bool ReadExact(Stream& stream, uint8_t* data, size_t n, bool clean_eof, std::string_view unit);

struct Message {
  PacketType type = PacketType::kSqlBatch;
  uint8_t status = 0;  // the first packet's status (RESETCONNECTION is read from it)
  std::vector<uint8_t> payload;
};

// Reads one message: its packets' payloads joined. Returns nullopt when the peer closed between
// messages. Throws ProtocolError on a malformed header, a packet of another type in the middle of
// a message, a message over kMaxMessageSize or a peer that closed inside one.
std::optional<Message> ReadMessage(Stream& stream);

// Writes a message of one type as packets of at most `packet_size` bytes: a packet goes out as
// soon as it fills, so a long result never waits whole in memory.
class PacketWriter {
 public:
  PacketWriter(Stream& stream, uint16_t spid) : stream_(&stream), spid_(spid) {}
  // Packets go to `stream` from now on (a connection turns TLS on or off between messages).
  void set_stream(Stream& stream) { stream_ = &stream; }
  // REQUIRES: kMinPacketSize <= size <= kMaxPacketSize.
  void set_packet_size(size_t size) { packet_size_ = size; }
  size_t packet_size() const { return packet_size_; }
  void set_spid(uint16_t spid) { spid_ = spid; }

  // Appends bytes to the message being written (of `type`, set by the first Append).
  void Append(std::string_view bytes, PacketType type = PacketType::kTabularResult);
  // Sends the rest of the message with the end-of-message bit (an empty message is one packet).
  void EndMessage(PacketType type = PacketType::kTabularResult);
  // Whether a message is under way: bytes appended or packets sent since the last EndMessage.
  bool message_started() const { return !buffer_.empty() || packet_id_ != 1; }
  // How many packets have gone out since this writer was made.
  uint64_t packets_sent() const { return packets_sent_; }

 private:
  void Send(bool last);

  Stream* stream_;
  uint16_t spid_;
  size_t packet_size_ = kDefaultPacketSize;
  PacketType type_ = PacketType::kTabularResult;
  std::string buffer_;  // the payload of the packet being filled
  uint8_t packet_id_ = 1;
  uint64_t packets_sent_ = 0;
};

}  // namespace engine::tds
