// TLS for TDS 7.x connections: the server's certificate and key (TlsContext), and a Stream that
// encrypts one connection (TlsStream).
//
// TDS 7.x carries the TLS handshake inside PRELOGIN (0x12) packets: each handshake flight of the
// client is the payload of a PRELOGIN message, and the server answers each flight with one. Once
// the handshake is done, TLS records go straight over the socket with the TDS packets inside
// them. Depending on what PRELOGIN agreed, the whole connection stays encrypted or only the
// LOGIN7 message is (the connection then drops TLS and goes on in clear).
//
// OpenSSL works on memory BIOs: what it writes is sent by this class (in PRELOGIN packets during
// the handshake, as records after it), and what the client sends is read one whole TLS record at
// a time, so that not a byte past the record is taken from the socket. The version is TLS 1.2:
// TLS 1.3 does not fit the wrapping (its client sends its last handshake flight after its own
// handshake has ended, when it no longer wraps); no session tickets are sent and renegotiation
// is refused.
//
// Thread safety: a TlsContext is read only once made and is shared by every connection; a
// TlsStream belongs to its connection's thread. Nothing logged or thrown holds key material.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/tds/packet.h"

struct ssl_ctx_st;
struct ssl_st;
struct bio_st;

namespace engine::tds {

class TlsContext {
 public:
  // Loads a PEM certificate (chain) and its PEM private key. Throws std::runtime_error naming the
  // file and the reason when either cannot be read, when they do not belong together, or when
  // the key file grants other users any access (it must be readable by its owner, or a group,
  // alone).
  TlsContext(const std::string& certificate_file, const std::string& key_file);
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  ssl_ctx_st* get() const { return ctx_; }

 private:
  ssl_ctx_st* ctx_ = nullptr;
};

class TlsStream : public Stream {
 public:
  // `transport` (the socket) must outlive this stream; `spid` goes in the handshake's packets.
  TlsStream(const TlsContext& context, Stream& transport, uint16_t spid);
  ~TlsStream() override;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // Runs the server's side of the handshake, its records in PRELOGIN packets. Throws
  // ProtocolError (with the TLS library's reason) when it fails or the client leaves.
  void Handshake();
  // The protocol version and cipher agreed, e.g. "TLSv1.3 TLS_AES_256_GCM_SHA384".
  std::string version() const;

  // REQUIRES: Handshake has succeeded.
  size_t Read(uint8_t* data, size_t n) override;
  void Write(const uint8_t* data, size_t n) override;
  bool Readable() override;
  void SetReadTimeout(std::optional<std::chrono::milliseconds> timeout) override {
    transport_.SetReadTimeout(timeout);
  }

 private:
  // Sends what the TLS library has written: as PRELOGIN packets during the handshake, as it is
  // after.
  void Flush(bool handshake);
  // Reads one TLS record from the socket into the library; false when the client closed before
  // its first byte.
  bool ReadRecord();

  Stream& transport_;
  PacketWriter handshake_writer_;
  ssl_st* ssl_ = nullptr;
  bio_st* in_ = nullptr;   // what the client sent, for the library to read (owned by ssl_)
  bio_st* out_ = nullptr;  // what the library wrote, for the client (owned by ssl_)
};

}  // namespace engine::tds
