// A Stream over a connected socket: reads wait with poll() up to the read timeout; writes never
// raise SIGPIPE.
//
// Thread safety: one reader-writer thread; Shutdown may be called from any thread.
#pragma once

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
  bool Readable() override;
  void SetReadTimeout(std::optional<std::chrono::milliseconds> timeout) override {
    timeout_ = timeout;
  }
  // Ends both directions: a read or write in progress on another thread returns.
  void Shutdown();

 private:
  int fd_;
  std::optional<std::chrono::milliseconds> timeout_;
};

}  // namespace engine::tds
