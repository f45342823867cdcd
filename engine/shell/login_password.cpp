#include "engine/shell/login_password.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace shell {

namespace {

// Turns the terminal's echo off for its lifetime and restores the modes it found.
class EchoOff {
 public:
  EchoOff() : ok_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!ok_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  ~EchoOff() {
    if (ok_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool ok_;
};

}  // namespace

std::optional<std::string> LoginPassword(std::istream& terminal_in, std::ostream& prompt_out) {
  if (const char* env = std::getenv("SQLCMDPASSWORD")) return std::string(env);
  if (isatty(STDIN_FILENO) == 0) return std::nullopt;
  prompt_out << "Password: " << std::flush;
  std::string line;
  {
    EchoOff quiet;
    std::getline(terminal_in, line);
  }
  prompt_out << "\n";
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace shell
