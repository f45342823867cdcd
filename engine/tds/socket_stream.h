// A Stream over a connected socket: reads wait up to the read timeout; writes never raise
// SIGPIPE.
//
// Reads go through a buffer: one recv() takes what the client has sent so far (a request's
// packet header and its payload together, usually), and a read that the buffer can answer makes
// no system call. Without a read timeout a read blocks in recv() itself, with no poll() first.
//
// Thread safety: one reader-writer thread; Shutdown may be called from any thread.
#pragma once

#include <array>

#include "engine/tds/packet.h"

namespace engine::tds {

class SocketStream : public Stream {
 public:
  // Takes ownership of `fd`.
  explicit SocketStream(int fd) : fd_(fd) {}
  ~SocketStream() override;
  SocketStream(const SocketStream&) = delete;
  SocketStream& operator=(const SocketStream&) = delete;

  size_t Read(uint8_t* data, size_t n) override;
  void Write(const uint8_t* data, size_t n) override;
  // True when bytes are buffered or the socket has some.
  bool Readable() override;
  void SetReadTimeout(std::optional<std::chrono::milliseconds> timeout) override {
    timeout_ = timeout;
  }
  // Ends both directions: a read or write in progress on another thread returns.
  void Shutdown();

 private:
  // One recv() of up to `n` bytes (after a poll() when there is a read timeout); returns the
  // bytes read, 0 when the peer closed.
  size_t Receive(uint8_t* data, size_t n);

  int fd_;
  std::optional<std::chrono::milliseconds> timeout_;
  std::array<uint8_t, 16384> buffer_;
  size_t begin_ = 0;  // buffer_[begin_, end_) is received and not yet read
  size_t end_ = 0;
};

}  // namespace engine::tds
