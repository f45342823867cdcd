#include "client/backend_factory.h"

#include <fstream>

#include "client/engine_backend.h"
#include "client/odbc_backend.h"
#include "client/odbc_connection_string.h"
#include "client/provider_error.h"
#include "engine/server/server.h"

namespace client {

namespace {

// The local instance the settings map `server` to, if any.
std::optional<std::string> MappedInstance(const std::string& server,
                                          const ClientSettings& settings) {
  for (const auto& [name, instance] : settings.local_instances) {
    if (EqualsNoCase(name, server)) return instance;
  }
  return std::nullopt;
}

// The SQL login a string names (User ID, Password), checked by the engine as SQL Server checks
// it; none with integrated security, which connects as this machine's user.
std::optional<engine::Credentials> SqlLogin(const ConnectionString& cs) {
  std::string integrated = cs.GetOr("Integrated Security", "");
  if (EqualsNoCase(integrated, "SSPI") || EqualsNoCase(integrated, "true") ||
      EqualsNoCase(integrated, "yes")) {
    return std::nullopt;
  }
  std::optional<std::string> user = cs.Get("User ID");
  if (!user) return std::nullopt;
  return engine::Credentials{*user, cs.GetOr("Password", "")};
}

std::unique_ptr<Backend> OpenSqlServer(const ConnectionString& cs, const ClientSettings& settings) {
  std::string server = cs.GetOr("Data Source", "");
  std::optional<std::string> mapped = MappedInstance(server, settings);
  if (!mapped && settings.sql_server.kind == BackendKind::kOdbc) {
    return std::make_unique<OdbcBackend>(
        SqlServerOdbcTarget(cs, settings.sql_server.odbc_driver, settings.odbc_sql_login),
        settings.odbc_login_timeout_seconds);
  }
  std::optional<std::filesystem::path> dir;
  if (settings.sql_server.kind == BackendKind::kEngine) {
    dir = engine::ResolveServerName(server, settings.data_root);
  }
  if (!dir && mapped) dir = engine::ResolveServerName(".\\" + *mapped, settings.data_root);
  if (!dir) throw errors::ServerDoesNotExist();
  std::string catalog = cs.GetOr("Initial Catalog", "");
  if (catalog.empty()) catalog = "master";
  return std::make_unique<EngineBackend>(*dir, catalog, server, SqlLogin(cs));
}

enum class FileKind { kEngine, kAccess, kOther };

// What the first bytes of `file` say it is (kOther when it cannot be read).
FileKind SniffFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char head[20] = {};
  if (!in.read(head, sizeof(head))) return FileKind::kOther;
  std::string_view h(head, sizeof(head));
  if (h.substr(0, 16) == std::string_view("SQLite format 3\0", 16)) return FileKind::kEngine;
  // Jet (.mdb) and ACE (.accdb) files: a page header, then the format's name.
  if (h.substr(4, 15) == "Standard Jet DB" || h.substr(4, 15) == "Standard ACE DB") {
    return FileKind::kAccess;
  }
  return FileKind::kOther;
}

// Whether an OLE DB "Mode" asks for the file alone: "Share Exclusive" (alone or joined to an
// access mode by '|', as "ReadWrite|Share Exclusive") or its number, 12.
bool ShareExclusive(std::string_view mode) {
  if (mode == "12") return true;
  while (!mode.empty()) {
    size_t bar = mode.find('|');
    std::string_view part = mode.substr(0, bar);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (EqualsNoCase(part, "Share Exclusive")) return true;
    if (bar == std::string_view::npos) break;
    mode.remove_prefix(bar + 1);
  }
  return false;
}

std::unique_ptr<Backend> OpenAccessFile(const ConnectionString& cs,
                                        const ClientSettings& settings) {
  std::string file = cs.GetOr("Data Source", "");
  FileKind kind = SniffFile(file);
  if (kind != FileKind::kEngine && settings.access.kind == BackendKind::kOdbc) {
    return std::make_unique<OdbcBackend>(AccessOdbcTarget(cs, settings.access.odbc_driver),
                                         settings.odbc_login_timeout_seconds);
  }
  if (kind == FileKind::kAccess) {
    throw ProviderError("The Access file \"" + file +
                        "\" needs an ODBC driver for Access, and the settings choose none "
                        "(access.backend = odbc, access.odbc_driver).");
  }
  std::string password = cs.GetOr("Jet OLEDB:Database Password", "");
  return std::make_unique<EngineBackend>(std::filesystem::path(file), password,
                                         ShareExclusive(cs.GetOr("Mode", ""))
                                             ? EngineBackend::FileShare::kExclusive
                                             : EngineBackend::FileShare::kShared);
}

}  // namespace

std::unique_ptr<Backend> OpenBackend(const ConnectionString& cs, const ClientSettings& settings) {
  // A string without a provider keeps the connection's designed one, SQLOLEDB.1.
  std::string provider = cs.GetOr("Provider", "SQLOLEDB.1");
  if (EqualsNoCase(provider, "SQLOLEDB.1") || EqualsNoCase(provider, "SQLOLEDB")) {
    return OpenSqlServer(cs, settings);
  }
  if (EqualsNoCase(provider, "Microsoft.Jet.OLEDB.4.0")) return OpenAccessFile(cs, settings);
  throw errors::ProviderNotFound();
}

}  // namespace client
