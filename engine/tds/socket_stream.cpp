#include "engine/tds/socket_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/tds/rpc.h"

namespace engine::tds {

SocketStream::~SocketStream() {
  ::close(fd_);
}

size_t SocketStream::Read(uint8_t* data, size_t n) {
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int timeout = timeout_ ? static_cast<int>(timeout_->count()) : -1;
    int ready = ::poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) throw ProtocolError("the client sent nothing in time");
    ssize_t r = ::recv(fd_, data, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      if (errno == ECONNRESET) return 0;
      throw ProtocolError(std::string("reading from the client: ") + std::strerror(errno));
    }
    return static_cast<size_t>(r);
  }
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
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void SocketStream::Shutdown() {
  ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace engine::tds
