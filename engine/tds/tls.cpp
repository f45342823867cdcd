// TLS through OpenSSL over memory BIOs: the handshake in PRELOGIN packets, then records.
#include "engine/tds/tls.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/tds/rpc.h"

namespace engine::tds {
namespace {

// A TLS record: type, version (2 bytes), length (2 bytes, big-endian), then the body, at most
// 2^14 bytes of data plus what encryption adds (2048 in TLS 1.2, 256 in TLS 1.3).
constexpr size_t kRecordHeader = 5;
constexpr size_t kMaxRecordBody = 16384 + 2048;

// The reasons of the TLS library's queued errors, emptying the queue; `fallback` when none.
std::string TlsReason(const std::string& fallback) {
  std::string reasons;
  while (unsigned long e = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    reasons += (reasons.empty() ? "" : "; ") + std::string(text);
  }
  return reasons.empty() ? fallback : reasons;
}

}  // namespace

TlsContext::TlsContext(const std::string& certificate_file, const std::string& key_file) {
  struct stat st {};
  if (::stat(key_file.c_str(), &st) != 0) {
    throw std::runtime_error("the key file '" + key_file + "': " + std::strerror(errno));
  }
  if (st.st_mode & S_IRWXO) {
    throw std::runtime_error("the key file '" + key_file +
                             "' may be read by other users; make it readable by its owner "
                             "alone (chmod 600)");
  }
  ERR_clear_error();
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) throw std::runtime_error("TLS: " + TlsReason("cannot make a context"));
  // TLS 1.2 alone: TDS 7.x wraps the handshake in packets until the client's handshake ends, and
  // a TLS 1.3 client's ends before it has sent its last flight (its Finished would come
  // unwrapped).
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx_, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(ctx_, SSL_SESS_CACHE_OFF);
  if (SSL_CTX_use_certificate_chain_file(ctx_, certificate_file.c_str()) != 1) {
    std::string why = TlsReason("unreadable");
    SSL_CTX_free(ctx_);
    throw std::runtime_error("the certificate file '" + certificate_file + "': " + why);
  }
  if (SSL_CTX_use_PrivateKey_file(ctx_, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    const bool mismatch = ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
    std::string why = TlsReason("unreadable");
    SSL_CTX_free(ctx_);
    if (mismatch) {
      throw std::runtime_error("the key in '" + key_file + "' is not the certificate's in '" +
                               certificate_file + "'");
    }
    throw std::runtime_error("the key file '" + key_file + "': " + why);
  }
  if (SSL_CTX_check_private_key(ctx_) != 1) {
    std::string why = TlsReason("they do not match");
    SSL_CTX_free(ctx_);
    throw std::runtime_error("the key in '" + key_file + "' is not the certificate's in '" +
                             certificate_file + "': " + why);
  }
}

TlsContext::~TlsContext() {
  SSL_CTX_free(ctx_);
}

TlsStream::TlsStream(const TlsContext& context, Stream& transport, uint16_t spid)
    : transport_(transport), handshake_writer_(transport, spid) {
  ERR_clear_error();
  ssl_ = SSL_new(context.get());
  in_ = BIO_new(BIO_s_mem());
  out_ = BIO_new(BIO_s_mem());
  if (!ssl_ || !in_ || !out_) {
    BIO_free(in_);
    BIO_free(out_);
    SSL_free(ssl_);
    throw ProtocolError("TLS: " + TlsReason("out of memory"));
  }
  SSL_set_bio(ssl_, in_, out_);  // ssl_ owns both from here
  SSL_set_accept_state(ssl_);
}

TlsStream::~TlsStream() {
  SSL_free(ssl_);
}

void TlsStream::Flush(bool handshake) {
  char* data = nullptr;
  long n = BIO_get_mem_data(out_, &data);
  if (n <= 0) return;
  if (handshake) {
    handshake_writer_.Append(std::string_view(data, static_cast<size_t>(n)), PacketType::kPrelogin);
    handshake_writer_.EndMessage(PacketType::kPrelogin);
  } else {
    transport_.Write(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(n));
  }
  (void)BIO_reset(out_);
}

void TlsStream::Handshake() {
  for (;;) {
    ERR_clear_error();
    int r = SSL_do_handshake(ssl_);
    int error = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, r);
    // An alert about a failed handshake goes to the client before the connection ends.
    Flush(true);
    if (r == 1) return;
    if (error != SSL_ERROR_WANT_READ) {
      throw ProtocolError("TLS handshake failed: " + TlsReason("error " + std::to_string(error)));
    }
    std::optional<Message> m = ReadMessage(transport_);
    if (!m) throw ProtocolError("the client closed the connection during the TLS handshake");
    if (m->type != PacketType::kPrelogin) {
      throw ProtocolError("a packet of type " + std::to_string(static_cast<int>(m->type)) +
                          " during the TLS handshake");
    }
    if (!m->payload.empty() &&
        BIO_write(in_, m->payload.data(), static_cast<int>(m->payload.size())) <= 0) {
      throw ProtocolError("TLS: " + TlsReason("cannot buffer the client's handshake"));
    }
  }
}

std::string TlsStream::version() const {
  return std::string(SSL_get_version(ssl_)) + " " + SSL_get_cipher_name(ssl_);
}

bool TlsStream::ReadRecord() {
  uint8_t header[kRecordHeader];
  if (!ReadExact(transport_, header, sizeof header, true, "TLS record")) return false;
  size_t length = size_t{header[3]} << 8 | header[4];
  if (length > kMaxRecordBody) {
    throw ProtocolError("a TLS record of " + std::to_string(length) + " bytes");
  }
  std::vector<uint8_t> record(kRecordHeader + length);
  std::memcpy(record.data(), header, kRecordHeader);
  ReadExact(transport_, record.data() + kRecordHeader, length, false, "TLS record");
  if (BIO_write(in_, record.data(), static_cast<int>(record.size())) <= 0) {
    throw ProtocolError("TLS: " + TlsReason("cannot buffer a record"));
  }
  return true;
}

size_t TlsStream::Read(uint8_t* data, size_t n) {
  if (n == 0) return 0;
  for (;;) {
    ERR_clear_error();
    size_t got = 0;
    int r = SSL_read_ex(ssl_, data, n, &got);
    if (r == 1) return got;
    int error = SSL_get_error(ssl_, r);
    Flush(false);                                  // an alert the library wants the client to have
    if (error == SSL_ERROR_ZERO_RETURN) return 0;  // the client's close_notify
    if (error != SSL_ERROR_WANT_READ) {
      throw ProtocolError("TLS: " + TlsReason("error " + std::to_string(error)));
    }
    if (!ReadRecord()) return 0;
  }
}

void TlsStream::Write(const uint8_t* data, size_t n) {
  if (n == 0) return;
  ERR_clear_error();
  size_t written = 0;
  // Memory BIOs grow as needed: the write is whole or fails.
  if (SSL_write_ex(ssl_, data, n, &written) != 1 || written != n) {
    throw ProtocolError("TLS: " + TlsReason("cannot encrypt"));
  }
  Flush(false);
}

bool TlsStream::Readable() {
  return SSL_pending(ssl_) > 0 || BIO_ctrl_pending(in_) > 0 || transport_.Readable();
}

}  // namespace engine::tds
