#include "engine/tds/socket_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/tds/rpc.h"

namespace engine::tds {

SocketStream::~SocketStream() {
  ::close(fd_);
}

size_t SocketStream::Receive(uint8_t* data, size_t n) {
  for (;;) {
    if (timeout_) {
      pollfd p{fd_, POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(timeout_->count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) throw ProtocolError("the client sent nothing in time");
    }
    ssize_t r = ::recv(fd_, data, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      if (errno == ECONNRESET) return 0;
      throw ProtocolError(std::string("reading from the client: ") + std::strerror(errno));
    }
    return static_cast<size_t>(r);
  }
}

size_t SocketStream::Read(uint8_t* data, size_t n) {
  if (n == 0) return 0;
  if (begin_ == end_) {
    // A read as large as the buffer goes straight to the caller's memory.
    if (n >= buffer_.size()) return Receive(data, n);
    begin_ = 0;
    end_ = Receive(buffer_.data(), buffer_.size());
    if (end_ == 0) return 0;
  }
  size_t take = std::min(n, end_ - begin_);
  std::memcpy(data, buffer_.data() + begin_, take);
  begin_ += take;
  return take;
}

void SocketStream::Write(const uint8_t* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd_, data, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      throw ProtocolError(std::string("writing to the client: ") + std::strerror(errno));
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
}

bool SocketStream::Readable() {
  if (begin_ != end_) return true;
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void SocketStream::Shutdown() {
  ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace engine::tds
