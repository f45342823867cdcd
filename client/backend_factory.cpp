#include "client/backend_factory.h"

#include "client/engine_backend.h"
#include "client/provider_error.h"
#include "engine/server/server.h"

namespace client {

namespace {

std::unique_ptr<Backend> OpenSqlServer(const ConnectionString& cs, const ClientSettings& settings) {
  std::string server = cs.GetOr("Data Source", "");
  std::optional<std::filesystem::path> dir = engine::ResolveServerName(server, settings.data_root);
  if (!dir) {
    for (const auto& [name, instance] : settings.local_instances) {
      if (EqualsNoCase(name, server)) {
        dir = engine::ResolveServerName(".\\" + instance, settings.data_root);
        break;
      }
    }
  }
  if (!dir) throw errors::ServerDoesNotExist();
  std::string catalog = cs.GetOr("Initial Catalog", "");
  if (catalog.empty()) catalog = "master";
  // User ID / Password: the embedded engine has no logins yet, so a SQL login is let in as given.
  return std::make_unique<EngineBackend>(*dir, catalog, server);
}

std::unique_ptr<Backend> OpenAccessFile(const ConnectionString& cs) {
  std::string file = cs.GetOr("Data Source", "");
  std::string password = cs.GetOr("Jet OLEDB:Database Password", "");
  return std::make_unique<EngineBackend>(std::filesystem::path(file), password);
}

}  // namespace

std::unique_ptr<Backend> OpenBackend(const ConnectionString& cs, const ClientSettings& settings) {
  // A string without a provider keeps the connection's designed one, SQLOLEDB.1.
  std::string provider = cs.GetOr("Provider", "SQLOLEDB.1");
  if (EqualsNoCase(provider, "SQLOLEDB.1") || EqualsNoCase(provider, "SQLOLEDB")) {
    return OpenSqlServer(cs, settings);
  }
  if (EqualsNoCase(provider, "Microsoft.Jet.OLEDB.4.0")) return OpenAccessFile(cs);
  throw errors::ProviderNotFound();
}

}  // namespace client
