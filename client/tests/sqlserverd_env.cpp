#include "client/tests/sqlserverd_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/server/server.h"

namespace client::test {
namespace {

namespace fs = std::filesystem;

class SqlserverdEnvironment : public ::testing::Environment {
 public:
  const SqlserverdLogin& Start() {
    if (started_) return login_;
    started_ = true;
    root_ = fs::temp_directory_path() / ("client_sqlserverd_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    {
      engine::Instance instance = engine::Instance::Create(root_ / "MSSQLSERVER");
      instance.CreateLogin("behaviour", "Tds-Pa55#word");
    }
    int out[2];
    if (pipe(out) != 0) {
      ADD_FAILURE() << "pipe";
      return login_;
    }
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // no server outlives a test program that crashed
      dup2(out[1], 1);
      int log = open((root_ / "log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 2);
      close(out[0]);
      execl(SQLSERVERD_PATH, SQLSERVERD_PATH, "--data-root", root_.c_str(), "--port", "0",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("listening on 127.0.0.1:", 0) != 0) {
      ADD_FAILURE() << "sqlserverd did not start: " << line << "\n" << Log();
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
      pid_ = -1;
      return login_;
    }
    login_ = {std::stoi(line.substr(line.rfind(':') + 1)), "behaviour", "Tds-Pa55#word"};
    return login_;
  }

  void TearDown() override {
    if (!started_) return;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "sqlserverd's stop, status " << status << "\n"
          << Log();
    }
    fs::remove_all(root_);
  }

 private:
  std::string Log() const {
    std::ifstream in(root_ / "log");
    std::stringstream log;
    log << in.rdbuf();
    return log.str();
  }

  bool started_ = false;
  fs::path root_;
  pid_t pid_ = -1;
  SqlserverdLogin login_;
};

SqlserverdEnvironment* const kEnvironment = static_cast<SqlserverdEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new SqlserverdEnvironment));

}  // namespace

const SqlserverdLogin& Sqlserverd() {
  const SqlserverdLogin& login = kEnvironment->Start();
  if (login.port == 0) ADD_FAILURE() << "no sqlserverd";
  return login;
}

}  // namespace client::test
