/*
 * Builds a readable phrase from two keys of a parsed connection string, the server and the
 * database.
 */
#include "client/connection_target.h"

#include "client/connection_string.h"

namespace client {

std::string DescribeTarget(std::string_view connection_text) {
  ConnectionString cs = ConnectionString::Parse(connection_text);
  std::string server = cs.GetOr("Data Source", "");
  // A name with an instance, such as ".\X", matches none of these and is quoted whole as a server.
  bool default_instance = server.empty() || server == "." || EqualsNoCase(server, "(local)") ||
                          EqualsNoCase(server, "localhost");
  std::string where =
      default_instance ? "this computer's default instance" : "the server \"" + server + "\"";
  std::string database = cs.GetOr("Initial Catalog", "");
  return database.empty() ? where : "the database \"" + database + "\" on " + where;
}

}  // namespace client
