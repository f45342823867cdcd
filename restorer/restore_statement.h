// The one statement the restore tool sends.
//
// Thread safety: plain functions.
#pragma once

#include <string>
#include <string_view>

namespace restorer {

// "RESTORE DATABASE [name] FROM DISK='path'", then " WITH REPLACE" when `replace`. The name is a
// bracketed identifier (a "]" in it doubled) and the path a quoted string (a "'" in it doubled),
// so neither can end its part of the statement early.
std::string BuildRestoreStatement(std::string_view database_name, std::string_view backup_path,
                                  bool replace);

}  // namespace restorer
