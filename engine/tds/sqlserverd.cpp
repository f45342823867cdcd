// sqlserverd: serves one instance of the embedded engine over TDS, so that SQL Server's clients
// (FreeTDS's tsql, ODBC through tdsodbc, pyodbc, pymssql) connect to it.
//
// Prints "listening on ADDRESS:PORT" on standard output once it accepts clients; logs on standard
// error. SIGTERM and SIGINT stop it: the listening socket closes, every session rolls back and
// closes, the threads are joined, and it exits 0.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "engine/common/ascii.h"
#include "engine/common/computer_name.h"
#include "engine/server/server.h"
#include "engine/tds/listener.h"
#include "engine/tds/tls.h"

namespace {

constexpr const char* kUsage =
    "usage: sqlserverd [--data-root DIR] [-S server[\\instance]] [--listen 127.0.0.1]\n"
    "                  [--port 1433] [--log-level error|info|debug] [--login-timeout 30]\n"
    "                  [--tls-cert FILE --tls-key FILE] [--create-instance]\n";

constexpr const char* kHelp =
    "sqlserverd: serves an instance of the embedded engine to SQL Server's clients over TDS.\n"
    "\n"
    "Options (default in brackets):\n"
    "  --data-root DIR      the directory holding the instances [$SCHEMAUP_DATA_ROOT, else\n"
    "                       ~/.local/share/schemaup-engine]\n"
    "  -S server[\\instance] the instance to serve [(local), the default instance]\n"
    "  --listen ADDRESS     the IPv4 address to listen on [127.0.0.1]\n"
    "  --port N             the TCP port; 0 picks a free one [1433]\n"
    "  --log-level LEVEL    error, info or debug [info]\n"
    "  --login-timeout S    seconds a client has to finish its login before it is dropped [30]\n"
    "  --tls-cert FILE      the server's certificate (PEM, its chain may follow it): a client\n"
    "                       that requires encryption gets TLS for the whole connection, one\n"
    "                       that merely can encrypt for its login alone; needs --tls-key\n"
    "  --tls-key FILE       the certificate's private key (PEM, unencrypted, readable by its\n"
    "                       owner alone)\n"
    "  --create-instance    create the instance when the data root has none (without it, a\n"
    "                       missing instance is an error)\n"
    "  -?, -h, --help       print this help\n"
    "\n"
    "Clients log in with the instance's SQL logins (CREATE LOGIN, e.g. through sqlshell).\n"
    "Without --tls-cert, encryption is not offered: a client that requires it is refused.\n"
    "\n"
    "Exit status: 0 stopped by SIGTERM or SIGINT, 2 bad arguments, no instance to serve or a\n"
    "certificate or key that cannot be used.\n";

engine::tds::Listener* g_listener = nullptr;

extern "C" void OnStopSignal(int) {
  if (g_listener) g_listener->Stop();
}

int Usage(const std::string& why) {
  std::cerr << "sqlserverd: " << why << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data_root, server = "(local)", address = "127.0.0.1", level = "info";
  std::string tls_cert, tls_key;
  long port = 1433, login_timeout = 30;
  bool create_instance = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (a == "--data-root") {
      if (!value(&data_root)) return Usage("--data-root needs a directory");
    } else if (a == "-S") {
      if (!value(&server)) return Usage("-S needs a server name");
    } else if (a == "--listen") {
      if (!value(&address)) return Usage("--listen needs an address");
    } else if (a == "--port") {
      if (!value(&text)) return Usage("--port needs a number");
      char* end = nullptr;
      port = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
        return Usage("--port needs a number from 0 to 65535, not '" + text + "'");
      }
    } else if (a == "--log-level") {
      if (!value(&level)) return Usage("--log-level needs error, info or debug");
      if (level != "error" && level != "info" && level != "debug") {
        return Usage("--log-level needs error, info or debug, not '" + level + "'");
      }
    } else if (a == "--login-timeout") {
      if (!value(&text)) return Usage("--login-timeout needs a number of seconds");
      char* end = nullptr;
      login_timeout = std::strtol(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0' || login_timeout < 1 || login_timeout > 3600) {
        return Usage("--login-timeout needs a number of seconds from 1 to 3600, not '" + text +
                     "'");
      }
    } else if (a == "--tls-cert") {
      if (!value(&tls_cert)) return Usage("--tls-cert needs a certificate file");
    } else if (a == "--tls-key") {
      if (!value(&tls_key)) return Usage("--tls-key needs a key file");
    } else if (a == "--create-instance") {
      create_instance = true;
    } else if (a == "-?" || a == "-h" || a == "--help") {
      std::cout << kUsage << "\n" << kHelp;
      return 0;
    } else {
      return Usage("unknown option '" + a + "'");
    }
  }
  if (tls_cert.empty() != tls_key.empty()) {
    return Usage(tls_cert.empty() ? "--tls-key needs --tls-cert" : "--tls-cert needs --tls-key");
  }
  std::optional<engine::tds::TlsContext> tls;
  try {
    if (!tls_cert.empty()) tls.emplace(tls_cert, tls_key);
  } catch (const std::exception& e) {
    std::cerr << "sqlserverd: " << e.what() << "\n";
    return 2;
  }
  std::filesystem::path root =
      data_root.empty() ? engine::DefaultDataRoot() : std::filesystem::path(data_root);
  std::optional<std::filesystem::path> dir = engine::ResolveServerName(server, root);
  if (!dir) {
    std::cerr << "sqlserverd: the server '" << server << "' is not on this machine\n";
    return 2;
  }
  try {
    if (create_instance) engine::Instance::Create(*dir);
    if (!engine::Instance::Exists(*dir)) {
      std::cerr << "sqlserverd: the server '" << server << "' does not exist (no instance in '"
                << dir->string() << "'; --create-instance creates one)\n";
      return 2;
    }
    engine::Instance instance(*dir);
    engine::tds::Logger log(std::cerr, level == "error"  ? engine::tds::LogLevel::kError
                                       : level == "info" ? engine::tds::LogLevel::kInfo
                                                         : engine::tds::LogLevel::kDebug);
    engine::tds::ServerContext context;
    context.instance = &instance;
    // @@SERVERNAME: the computer's name, and the instance's when it is a named one.
    size_t slash = server.find('\\');
    context.server_name = engine::ComputerName();
    if (slash != std::string::npos &&
        engine::UpperAscii(server.substr(slash + 1)) != "MSSQLSERVER") {
      context.server_name += "\\" + engine::UpperAscii(server.substr(slash + 1));
    }
    context.log = &log;
    context.login_timeout = std::chrono::seconds(login_timeout);
    if (tls) context.tls = &*tls;
    engine::tds::Listener listener(context, address, static_cast<uint16_t>(port), 256);
    g_listener = &listener;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::cout << "listening on " << address << ":" << listener.port() << std::endl;
    log.Info("serving the instance in '" + dir->string() + "' as " + context.server_name);
    listener.Serve();
    g_listener = nullptr;
    log.Info("stopped");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "sqlserverd: " << e.what() << "\n";
    return 2;
  }
}
