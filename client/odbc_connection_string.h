// The ODBC connection string that reaches the database an OLE DB connection string names.
//
//   SQL Server (SQLOLEDB): Driver, Server (Data Source; "", "(local)" and "." become "localhost",
//   keeping a "\INSTANCE" or ",PORT" part), Database (Initial Catalog, when given), then
//   Trusted_Connection=Yes for Integrated Security=SSPI (or, when a SQL login is given for such
//   strings, its UID and PWD), else UID and PWD (User ID, Password).
//   Access (Jet): Driver, DBQ (Data Source, the file), PWD (Jet OLEDB:Database Password, when
//   given).
//
// Every value is written in braces with '}' doubled, so no value can end early and add
// attributes of its own. The result holds the password: nothing here prints or logs it.
//
// Thread safety: plain functions and value types.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/connection_string.h"

namespace client {

// A SQL login that stands in for integrated security on ODBC connections: a driver such as
// FreeTDS can only use Kerberos for it, which a machine outside a domain does not have.
struct OdbcSqlLogin {
  std::string user;  // empty: no such login, integrated security stays
  // nullopt: not given (the environment variable that holds it is unset).
  std::optional<std::string> password;
};

struct OdbcTarget {
  std::string text;    // the ODBC connection string (secret: it may hold a password)
  std::string driver;  // the ODBC driver's name, as the driver manager knows it
  // What could not be reached, for the start of a failure message: `SQL Server "HOST\SQLEXPRESS"`
  // or `the Access file "/data/a.mdb"`; never holds a user name or password.
  std::string what;
  // The password given: a text that no message may carry. (The user name may appear where the
  // server's own text names it: "Login failed for user 'x'.")
  std::vector<std::string> secrets;
};

// `value` as an ODBC attribute value: "{" + value with each '}' doubled + "}".
std::string QuoteOdbcValue(std::string_view value);

// The target of a SQL Server string (Provider SQLOLEDB.1, SQLOLEDB or none) through `driver`;
// `login` replaces integrated security when it names a user. Throws ProviderError when it names a
// user and has no password.
OdbcTarget SqlServerOdbcTarget(const ConnectionString& cs, std::string_view driver,
                               const OdbcSqlLogin& login = {});
// The target of an Access string (Provider Microsoft.Jet.OLEDB.4.0) through `driver`.
OdbcTarget AccessOdbcTarget(const ConnectionString& cs, std::string_view driver);

}  // namespace client
