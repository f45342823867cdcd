// A sqlserverd of the test program's own, for tests that reach the engine over TDS through an
// ODBC driver: started on first use on a free port of 127.0.0.1, in a temporary data root whose
// instance holds one SQL login, and stopped (SIGTERM, which must end it with status 0) when the
// test program ends.
//
// Thread safety: the tests' thread.
#pragma once

#include <string>

namespace client::test {

struct SqlserverdLogin {
  int port = 0;
  std::string user;
  std::string password;
};

// The running server and its login; starts it on the first call. A failure to start is a fatal
// test failure (the returned port is then 0).
const SqlserverdLogin& Sqlserverd();

}  // namespace client::test
