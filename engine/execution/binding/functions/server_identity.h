// What the server says it is: @@VERSION, SERVERPROPERTY and DATABASEPROPERTYEX read these.
#pragma once

#include <string_view>

namespace engine::server_identity {

inline constexpr std::string_view kVersionText =
    "Microsoft SQL Server 2008 R2 (SP3) - 10.50.6000.34 (X64)";
inline constexpr std::string_view kProductVersion = "10.50.6000.34";
inline constexpr std::string_view kProductLevel = "SP3";
inline constexpr std::string_view kEdition = "Express Edition (64-bit)";
inline constexpr int kEngineEdition = 4;  // Express
// The version number of the databases' on-disk format (DATABASEPROPERTYEX 'Version').
inline constexpr int kDatabaseVersion = 661;
// The greatest precision of decimal and numeric (@@MAX_PRECISION).
inline constexpr int kMaxPrecision = 38;

}  // namespace engine::server_identity
