// Picks and opens the backend for a connection string.
//
//   Provider=SQLOLEDB.1 (or SQLOLEDB), and a string naming no provider (the connection's designed
//   provider is SQLOLEDB.1): a SQL Server. When Data Source denotes this machine
//   (engine::ResolveServerName) or the settings map that server name to a local instance, the
//   embedded engine serves it; otherwise the server is unreachable, with the old client's text.
//   Initial Catalog names the database ("master" when absent).
//   Provider=Microsoft.Jet.OLEDB.4.0: an Access file, opened on its own by the embedded engine
//   with the Access dialect; Jet OLEDB:Database Password is checked against the file's.
//
// Integrated Security=SSPI is trusted. User ID and Password are accepted as given for the
// embedded engine, which has no logins yet; they are never logged or shown.
//
// Thread safety: plain functions.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "client/backend.h"
#include "client/connection_string.h"

namespace client {

struct ClientSettings {
  // The embedded engine's data root (instances live in directories under it).
  std::filesystem::path data_root;
  // Server names (as Data Source writes them, compared without letter case) that the embedded
  // engine serves, each with the local instance that stands for it ("MSSQLSERVER", "HOSTED", ...).
  std::map<std::string, std::string> local_instances;
};

// Throws ProviderError when the string, provider, server, catalog, file or password is wrong.
std::unique_ptr<Backend> OpenBackend(const ConnectionString& cs, const ClientSettings& settings);

}  // namespace client
