// Where a SQL Server connection string points, in words for a message: which database on which
// server, so that a failed connection can say what was tried. Never includes a user or password.
//
// Thread safety: plain function.
#pragma once

#include <string>
#include <string_view>

namespace client {

// `the database "X" on the server "Y"`, or `... on this computer's default instance` when the
// string names no Data Source (or a local name without an instance); without an Initial Catalog
// only the server part. Throws ProviderError for a malformed string.
std::string DescribeTarget(std::string_view connection_text);

}  // namespace client
