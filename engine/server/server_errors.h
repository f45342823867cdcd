// Factories for the errors the server raises (databases, logins, BACKUP and RESTORE), one per
// message, worded as SQL Server words them. The server also raises the executor's errors
// (engine/execution/exec_errors.h), in the same namespace.
#pragma once

#include <string_view>

#include "engine/common/error.h"

namespace engine::errors {

// ---- Databases and logins ----
SqlError DatabaseInUse(std::string_view name);                // 3702
SqlError DatabaseBeingRestored(std::string_view name);        // 927
SqlError CannotOpenRequestedDatabase(std::string_view name);  // 4060
// Jet's errors for a database file opened on its own.
SqlError NotAValidPath(std::string_view path);               // 3044
SqlError FileNotFound(std::string_view path);                // 3024
SqlError UnrecognizedDatabaseFormat(std::string_view path);  // 3343
SqlError FileAlreadyInUse(std::string_view path);            // 3045
SqlError NotAValidPassword();                                // 3031
SqlError LoginAlreadyExists(std::string_view name);          // 15025
SqlError LoginFailed(std::string_view user);                 // 18456

// ---- BACKUP and RESTORE ----
// 3201; `os_error` is an errno value, shown as the Windows error the programs know.
SqlError CannotOpenBackupDevice(std::string_view path, int os_error);
SqlError MalformedMediaFamily(std::string_view path);       // 3241
SqlError RestoreMasterNeedsSingleUser();                    // 3108
SqlError BackupOfOtherDatabase(std::string_view existing);  // 3154
SqlError DatabaseInUseBySession(std::string_view name);     // 3102
SqlError ExclusiveAccessNotObtained();                      // 3101

}  // namespace engine::errors
