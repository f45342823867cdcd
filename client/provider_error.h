// ProviderError: an error reported by the data-access layer or the database behind it.
//
// It carries the provider's message text alone: never the connection string or a password, and
// a user name only where the server's own text names it ("Login failed for user 'x'."). The query
// console shows the class name ("EOleException") beside the message.
//
// Thread safety: plain value type.
#pragma once

#include <stdexcept>
#include <string>

namespace client {

class ProviderError : public std::runtime_error {
 public:
  // `number` is the server's error number when the server reported it, else 0.
  explicit ProviderError(const std::string& message, int number = 0)
      : std::runtime_error(message), number_(number) {}

  int number() const { return number_; }
  std::string message() const { return what(); }
  static constexpr const char* kClassName = "EOleException";
  const char* class_name() const { return kClassName; }

 private:
  int number_;
};

// One factory per message the layer raises itself.
namespace errors {
// A SQL Server that the client cannot reach (or that refuses it).
ProviderError ServerDoesNotExist();
// A provider name that no backend serves.
ProviderError ProviderNotFound();
// A connection string that is not a list of key=value pairs.
ProviderError MalformedConnectionString();
// A statement sent with no text.
ProviderError CommandTextNotSet();
// A statement or query on a closed connection.
ProviderError ConnectionClosed();
// A named parameter in the text with no value given for it.
ProviderError ParameterNotDefined();
// A SQL login named for ODBC connections (sqlserver.odbc_user) whose password the environment
// does not give.
ProviderError SqlLoginPasswordMissing();
}  // namespace errors

}  // namespace client
