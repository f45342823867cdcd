#include "client/provider_error.h"

namespace client::errors {

ProviderError ServerDoesNotExist() {
  return ProviderError(
      "[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist or access denied.", 17);
}

ProviderError ProviderNotFound() {
  return ProviderError("Provider cannot be found. It may not be properly installed.");
}

ProviderError MalformedConnectionString() {
  return ProviderError(
      "Format of the initialization string does not conform to the OLE DB specification.");
}

ProviderError CommandTextNotSet() {
  return ProviderError("Command text was not set for the command object.");
}

ProviderError ConnectionClosed() {
  return ProviderError("Operation is not allowed when the object is closed.");
}

ProviderError ParameterNotDefined() {
  return ProviderError(
      "Parameter object is improperly defined. Inconsistent or incomplete information was "
      "provided.");
}

ProviderError SqlLoginPasswordMissing() {
  return ProviderError(
      "The SQL login named by sqlserver.odbc_user needs its password in the environment "
      "variable SQLCMDPASSWORD.");
}

}  // namespace client::errors
