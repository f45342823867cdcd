// Listener: the listening socket and a thread per connection, at most `max_connections` at once
// (a client past that is closed at once, with a log line).
//
// Thread safety: Serve runs on one thread; Stop is async-signal-safe and may be called from a
// signal handler or any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "engine/tds/connection.h"

namespace engine::tds {

class SocketStream;

class Listener {
 public:
  // Binds and listens on `address`:`port` (0 picks a free port). Throws std::runtime_error when
  // it cannot.
  Listener(const ServerContext& context, const std::string& address, uint16_t port,
           size_t max_connections);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  uint16_t port() const { return port_; }
  // Accepts clients until Stop; then closes the listening socket, ends every connection (their
  // sessions roll back) and joins their threads.
  void Serve();
  void Stop();

 private:
  struct Client {
    std::thread thread;
    std::shared_ptr<SocketStream> stream;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void Accept();
  void Reap();

  const ServerContext& context_;
  size_t max_connections_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};  // Stop writes a byte to wake_[1]
  uint16_t port_ = 0;
  uint16_t next_spid_ = 51;
  std::list<Client> clients_;
};

}  // namespace engine::tds
