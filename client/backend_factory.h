// Picks and opens the backend for a connection string.
//
//   Provider=SQLOLEDB.1 (or SQLOLEDB), and a string naming no provider (the connection's designed
//   provider is SQLOLEDB.1): a SQL Server. A server name that the settings map to a local
//   instance is served by the embedded engine. Otherwise, with ODBC chosen for SQL Server, the
//   server is reached through ODBC (odbc_connection_string.h); with the engine chosen (the
//   default), the engine serves a Data Source that denotes this machine
//   (engine::ResolveServerName) and any other server is unreachable, with the old client's text.
//   Initial Catalog names the database ("master" when absent).
//   Provider=Microsoft.Jet.OLEDB.4.0: an Access file. The embedded engine's own database files
//   are opened by the engine with the Access dialect, whatever the settings choose; with ODBC
//   chosen for Access, every other file goes to the Access ODBC driver; with the engine chosen, a
//   real Access file is refused with a message naming the missing driver. Jet OLEDB:Database
//   Password is checked against the file's.
//
// Integrated Security=SSPI is trusted (through ODBC: the settings' SQL login when one is named;
// without its password, ProviderError). User ID and Password are accepted as given for the
// embedded engine, which has no logins yet; through ODBC they go to the server. They are never
// logged or shown.
//
// Thread safety: plain functions.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "client/backend.h"
#include "client/connection_string.h"
#include "client/odbc_connection_string.h"

namespace client {

// What serves a kind of database: the embedded engine, or ODBC through the named driver.
enum class BackendKind { kEngine, kOdbc };

struct BackendChoice {
  BackendKind kind = BackendKind::kEngine;
  // The ODBC driver's name as the driver manager lists it (odbcinst.ini), or its library file.
  std::string odbc_driver;
};

struct ClientSettings {
  // The embedded engine's data root (instances live in directories under it).
  std::filesystem::path data_root;
  // Server names (as Data Source writes them, compared without letter case) that the embedded
  // engine serves, each with the local instance that stands for it ("MSSQLSERVER", "HOSTED", ...).
  std::map<std::string, std::string> local_instances;
  BackendChoice sql_server{BackendKind::kEngine, "FreeTDS"};
  BackendChoice access{BackendKind::kEngine, "Microsoft Access Driver (*.mdb, *.accdb)"};
  // How long an ODBC login may take before the server counts as unreachable; 0: the driver's own.
  int odbc_login_timeout_seconds = 15;
  // The SQL login that ODBC connections use where a string asks for integrated security
  // (odbc_connection_string.h); no user: integrated security as asked.
  OdbcSqlLogin odbc_sql_login;
};

// Throws ProviderError when the string, provider, server, catalog, file or password is wrong.
std::unique_ptr<Backend> OpenBackend(const ConnectionString& cs, const ClientSettings& settings);

}  // namespace client
