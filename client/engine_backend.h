// The embedded engine as a backend: a session on a database of a local instance, or on a database
// file opened on its own (the Access kind).
//
// Thread safety: one thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/backend.h"
#include "engine/server/server.h"

namespace client {

class EngineBackend : public Backend {
 public:
  // A database of the instance in `instance_dir`, as the SQL login `login` or, without one, as
  // this machine's user (integrated security). Throws ProviderError: ServerDoesNotExist when the
  // folder holds no instance (a connection never creates one), 18456 for a login that does not
  // exist or a wrong password, 4060 when the instance has no such database.
  EngineBackend(const std::filesystem::path& instance_dir, const std::string& database,
                const std::string& server_name,
                const std::optional<engine::Credentials>& login = std::nullopt);
  // How a database file opened on its own is shared with other connections.
  enum class FileShare { kShared, kExclusive };
  // A database file with the Access dialect. Throws ProviderError for a missing file, a wrong
  // password or a file another connection holds so that this one cannot have it.
  EngineBackend(const std::filesystem::path& file, const std::string& password, FileShare share);
  ~EngineBackend() override;

  void Execute(std::string_view text) override;
  QueryResult Query(std::string_view text, const std::vector<NamedValue>& params) override;
  BatchOutput RunBatch(std::string_view text, size_t row_limit) override;
  std::vector<std::string> TableList() override;
  std::vector<std::string> ColumnList(std::string_view table) override;
  bool OnThisComputer() const override { return true; }

 private:
  QueryResult Run(std::string_view text, const std::vector<engine::Parameter>& params);

  std::unique_ptr<engine::Instance> instance_;  // null for a file opened on its own
  std::unique_ptr<engine::Session> session_;
};

// The provider's text for an engine error: the errors the server reported before it, then it,
// one a line.
std::string ProviderText(const engine::SqlError& e);

}  // namespace client
