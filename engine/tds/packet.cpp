// Packet framing: reassembly of a message and its splitting into packets.
#include "engine/tds/packet.h"

#include <algorithm>
#include <array>

#include "engine/tds/rpc.h"

namespace engine::tds {
namespace {

bool KnownType(uint8_t type) {
  switch (static_cast<PacketType>(type)) {
    case PacketType::kSqlBatch:
    case PacketType::kRpc:
    case PacketType::kTabularResult:
    case PacketType::kAttention:
    case PacketType::kTransactionManager:
    case PacketType::kLogin7:
    case PacketType::kPrelogin:
      return true;
  }
  return false;
}

}  // namespace

// Loops because Read may deliver fewer bytes than asked; 0 means the end of the stream. False is
// returned only when `clean_eof` is set and nothing has arrived yet; an end after that throws.
// With n of 0 it returns true without reading.
bool ReadExact(Stream& stream, uint8_t* data, size_t n, bool clean_eof, std::string_view unit) {
  size_t got = 0;
  while (got < n) {
    size_t r = stream.Read(data + got, n - got);
    if (r == 0) {
      if (got == 0 && clean_eof) return false;
      throw ProtocolError("the client closed the connection in the middle of a " +
                          std::string(unit));
    }
    got += r;
  }
  return true;
}

// Multi-byte fields are big-endian, so length bytes 10 00 mean 4096, header included.
PacketHeader ParsePacketHeader(std::span<const uint8_t, kHeaderSize> b) {
  if (!KnownType(b[0])) {
    throw ProtocolError("unknown packet type " + std::to_string(b[0]));
  }
  PacketHeader h{static_cast<PacketType>(b[0]), b[1], static_cast<uint16_t>(b[2] << 8 | b[3]),
                 static_cast<uint16_t>(b[4] << 8 | b[5]), b[6]};
  // ReadMessage subtracts the header size from this length, so a smaller value would underflow
  // there.
  if (h.length < kHeaderSize || h.length > kMaxPacketSize) {
    throw ProtocolError("a packet length of " + std::to_string(h.length) + " bytes");
  }
  return h;
}

std::optional<Message> ReadMessage(Stream& stream) {
  Message m;
  bool first = true;
  for (;;) {
    std::array<uint8_t, kHeaderSize> raw;
    // Only before the first packet may the client close cleanly, which gives nullopt; between
    // packets of one message it is an error.
    if (!ReadExact(stream, raw.data(), raw.size(), first, "packet")) return std::nullopt;
    PacketHeader h = ParsePacketHeader(raw);
    if (first) {
      m.type = h.type;
      m.status = h.status;
    } else if (h.type != m.type && h.type != PacketType::kAttention) {
      throw ProtocolError("a packet of type " + std::to_string(static_cast<int>(h.type)) +
                          " inside a message of type " + std::to_string(static_cast<int>(m.type)));
    }
    if (h.type == PacketType::kAttention && !first) {
      // The client gave up on the message it was sending: what counts is the attention.
      m = Message{PacketType::kAttention, h.status, {}};
    }
    size_t body = h.length - kHeaderSize;
    // Checked before the resize, so the buffer never grows past the limit however many packets
    // come.
    if (m.payload.size() + body > kMaxMessageSize) {
      throw ProtocolError("a message over " + std::to_string(kMaxMessageSize) + " bytes");
    }
    size_t at = m.payload.size();
    m.payload.resize(at + body);
    // The result can be ignored: with `clean_eof` false the call either fills the body or throws.
    ReadExact(stream, m.payload.data() + at, body, false, "packet");
    first = false;
    if (h.status & kStatusEndOfMessage) return m;
  }
}

// Cuts the bytes into packets and keeps the remainder for the next call. With 4096-byte packets
// and an 8-byte header the capacity is 4088, so appending 5000 bytes to an empty buffer sends one
// packet and keeps 912.
void PacketWriter::Append(std::string_view bytes, PacketType type) {
  type_ = type;
  const size_t capacity = packet_size_ - kHeaderSize;
  while (!bytes.empty()) {
    // Without this a full buffer would leave room for 0 bytes and the loop would never advance.
    if (buffer_.size() == capacity) Send(false);  // a full packet kept back by the last Append
    size_t n = std::min(bytes.size(), capacity - buffer_.size());
    buffer_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    // A full packet goes out only once more bytes follow, so that the last one carries the
    // end-of-message bit.
    if (buffer_.size() == capacity && !bytes.empty()) Send(false);
  }
}

// Always sends a packet, a bare header if nothing is buffered; only then does `type` apply, as
// buffered bytes keep the type given to Append. Numbering restarts at 1 for the next message.
void PacketWriter::EndMessage(PacketType type) {
  if (buffer_.empty()) type_ = type;
  Send(true);
  packet_id_ = 1;
}

void PacketWriter::Send(bool last) {
  std::string packet;
  packet.reserve(kHeaderSize + buffer_.size());
  // Append never buffers more than the capacity, so the length stays within the packet size.
  auto length = static_cast<uint16_t>(kHeaderSize + buffer_.size());
  packet.push_back(static_cast<char>(type_));
  packet.push_back(static_cast<char>(last ? kStatusEndOfMessage : 0));
  packet.push_back(static_cast<char>(length >> 8));
  packet.push_back(static_cast<char>(length & 0xFF));
  packet.push_back(static_cast<char>(spid_ >> 8));
  packet.push_back(static_cast<char>(spid_ & 0xFF));
  packet.push_back(static_cast<char>(packet_id_));
  packet.push_back(0);
  packet += buffer_;
  // Cleared before the write, so a Write that throws does not leave the same bytes to be sent
  // again.
  buffer_.clear();
  ++packet_id_;  // wraps at 255, as the header's one byte does
  ++packets_sent_;
  stream_->Write(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
}

}  // namespace engine::tds
