#include "client/odbc_connection_string.h"

#include "client/provider_error.h"

namespace client {

namespace {

void Add(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  text += '=';
  text += QuoteOdbcValue(value);
  text += ';';
}

// "(local)", "." and no name at all denote this machine's server; ODBC drivers other than
// Windows' own do not know the first two, and every driver knows "localhost".
std::string ServerForOdbc(const std::string& data_source) {
  size_t end = data_source.find_first_of("\\,");
  std::string host = data_source.substr(0, end);
  std::string rest = end == std::string::npos ? "" : data_source.substr(end);
  if (host.empty() || host == "." || EqualsNoCase(host, "(local)")) host = "localhost";
  return host + rest;
}

bool Trusted(const ConnectionString& cs) {
  std::string value = cs.GetOr("Integrated Security", "");
  return EqualsNoCase(value, "SSPI");
}

}  // namespace

std::string QuoteOdbcValue(std::string_view value) {
  std::string quoted = "{";
  for (char c : value) {
    quoted += c;
    if (c == '}') quoted += '}';
  }
  return quoted + "}";
}

OdbcTarget SqlServerOdbcTarget(const ConnectionString& cs, std::string_view driver,
                               const OdbcSqlLogin& login) {
  OdbcTarget t;
  t.driver = driver;
  std::string data_source = cs.GetOr("Data Source", "");
  t.what = "SQL Server \"" + (data_source.empty() ? std::string("(local)") : data_source) + "\"";
  Add(t.text, "Driver", driver);
  Add(t.text, "Server", ServerForOdbc(data_source));
  std::string catalog = cs.GetOr("Initial Catalog", "");
  if (!catalog.empty()) Add(t.text, "Database", catalog);
  std::string user;
  std::string password;
  if (Trusted(cs) && login.user.empty()) {
    t.text += "Trusted_Connection=Yes;";
    return t;
  }
  if (Trusted(cs)) {
    if (!login.password) throw errors::SqlLoginPasswordMissing();
    user = login.user;
    password = *login.password;
  } else {
    user = cs.GetOr("User ID", "");
    password = cs.GetOr("Password", "");
  }
  Add(t.text, "UID", user);
  Add(t.text, "PWD", password);
  if (!password.empty()) t.secrets.push_back(std::move(password));
  return t;
}

OdbcTarget AccessOdbcTarget(const ConnectionString& cs, std::string_view driver) {
  OdbcTarget t;
  t.driver = driver;
  std::string file = cs.GetOr("Data Source", "");
  t.what = "the Access file \"" + file + "\"";
  Add(t.text, "Driver", driver);
  Add(t.text, "DBQ", file);
  std::string password = cs.GetOr("Jet OLEDB:Database Password", "");
  if (!password.empty()) {
    Add(t.text, "PWD", password);
    t.secrets.push_back(std::move(password));
  }
  return t;
}

}  // namespace client
