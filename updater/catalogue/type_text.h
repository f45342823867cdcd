// Checks a column type as the catalogue writes it ("nvarchar(50)", "integer PRIMARY KEY",
// "NVARCHAR(50) NOT NULL") against the engine's type names.
//
// Thread safety: pure function.
#pragma once

#include <string>
#include <string_view>

namespace updater::catalogue {

// Empty when `type` is a SQL type name, with its arguments if any, followed by nothing or by
// the column constraints PRIMARY KEY, NOT NULL, NULL, UNIQUE (any letter case); otherwise a
// sentence saying what is wrong ("unknown type 'nvarchr'").
std::string TypeTextFault(std::string_view type);

}  // namespace updater::catalogue
