// Accepting clients, a thread each.
#include "engine/tds/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/tds/socket_stream.h"

namespace engine::tds {
namespace {

// Reads errno when called, so it must follow the failed call directly, before another call can
// overwrite it.
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::string PeerName(const sockaddr_in& a) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

Listener::Listener(const ServerContext& context, const std::string& address, uint16_t port,
                   size_t max_connections)
    : context_(context), max_connections_(max_connections) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
    throw std::runtime_error("'" + address + "' is not an IPv4 address");
  }
  // Serve polls this pipe next to the listening socket, which lets Stop interrupt a wait that no
  // client ends.
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw SystemError("pipe");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw SystemError("socket");
  int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    throw SystemError("cannot listen on " + address + ":" + std::to_string(port));
  }
  if (::listen(listen_fd_, 64) != 0) throw SystemError("listen");
  // Port 0 makes the kernel choose at bind, so the real number is read back from the socket for
  // port().
  socklen_t len = sizeof a;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

Listener::~Listener() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// A single write is all that happens here, as a signal handler may do no more. Serve never reads
// the byte, so the pipe stays readable and a Stop that comes before Serve still ends it at once.
void Listener::Stop() {
  char b = 1;
  [[maybe_unused]] ssize_t w = ::write(wake_[1], &b, 1);
}

void Listener::Serve() {
  for (;;) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // The one-second timeout lets Reap join finished threads even when no client arrives. EINTR
    // falls through with revents still zero, and the loop polls again.
    int ready = ::poll(p, 2, 1000);
    if (ready < 0 && errno != EINTR) {
      // Nothing more can be accepted: stop as on a signal, so the connections still end cleanly.
      context_.log->Error(std::string("poll: ") + std::strerror(errno) + "; stopping");
      break;
    }
    // Tested before the listening socket, so a stop wins over a client that is already waiting.
    if (p[1].revents & POLLIN) break;
    if (ready > 0 && (p[0].revents & POLLIN)) Accept();
    Reap();
  }
  ::close(listen_fd_);
  // Keeps the destructor from closing the descriptor a second time, when its number may belong to
  // something else.
  listen_fd_ = -1;
  context_.log->Info("stopping: ending " + std::to_string(clients_.size()) + " connection(s)");
  // Every stream is shut down before the first join, so the connections wind down side by side
  // rather than one after another.
  for (Client& c : clients_) c.stream->Shutdown();
  for (Client& c : clients_) c.thread.join();
  clients_.clear();
}

void Listener::Accept() {
  sockaddr_in peer{};
  socklen_t len = sizeof peer;
  int fd = ::accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
      context_.log->Error(std::string("accept: ") + std::strerror(errno));
    }
    return;
  }
  auto stream = std::make_shared<SocketStream>(fd);
  // Finished connections leave the list first, or they would still count against the limit.
  Reap();
  if (clients_.size() >= max_connections_) {
    context_.log->Error("connection from " + PeerName(peer) +
                        " refused: " + std::to_string(max_connections_) + " connections are open");
    return;  // the stream closes the socket
  }
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Numbers run from 51 to 65535; the next increment wraps to 0, which is replaced by 51.
  uint16_t spid = next_spid_++;
  if (next_spid_ == 0) next_spid_ = 51;
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::string name = PeerName(peer);
  context_.log->Info("connection " + std::to_string(spid) + " from " + name);
  // The thread and the list entry share the stream, so Serve can still shut it down while the
  // connection uses it.
  clients_.push_back(Client{std::thread([this, stream, done, spid, name] {
                              {
                                // The inner block destroys the Connection before the flag is set,
                                // so Reap's join never waits for a session to end.
                                Connection c(*stream, context_, spid, name);
                                c.Run();
                              }
                              *done = true;
                            }),
                            stream, done});
}

// Runs on Serve's thread alone, so the list needs no lock. A thread must be joined before its
// entry is erased, since destroying a joinable std::thread terminates the process.
void Listener::Reap() {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (*it->done) {
      it->thread.join();
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::tds
