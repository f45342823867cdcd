/*
 * Builds the SqlError values for database, login, BACKUP and RESTORE failures, joining fixed
 * message text with the name or path the caller supplies. Each public function returns its error
 * and throws nothing, so a call has no effect until the caller throws or reports the result. Where
 * severity and state are not passed, the defaults of the shared factory apply. The functions keep
 * no state of their own.
 */
#include "engine/server/server_errors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/common/error_factory.h"

namespace engine::errors {
namespace {

using factory::E;
using factory::S;

// Turns an errno value into "number(text)" without a closing full stop, which the caller adds. The
// three mapped cases swap the number as well as the text: EACCES gives 5, not its errno value.
// Other values keep their errno number with the C library's text, so that number is not a Windows
// code.
std::string OsErrorText(int err) {
  switch (err) {
    case ENOENT:
      return "2(The system cannot find the file specified.)";
    case EACCES:
      return "5(Access is denied.)";
    case ENOTDIR:
      return "3(The system cannot find the path specified.)";
    default:
      return std::to_string(err) + "(" + std::strerror(err) + ")";
  }
}

}  // namespace

SqlError DatabaseInUse(std::string_view name) {
  return E(3702, "Cannot drop database \"" + S(name) + "\" because it is currently in use.", 16, 4);
}
SqlError DatabaseBeingRestored(std::string_view name) {
  return E(927, "Database '" + S(name) + "' cannot be opened. It is in the middle of a restore.",
           14, 2);
}
SqlError CannotOpenRequestedDatabase(std::string_view name) {
  return E(4060,
           "Cannot open database \"" + S(name) + "\" requested by the login. The login failed.", 11,
           1);
}
// The two spaces after "path." are part of the message text; programs that compare messages would
// notice a change.
SqlError NotAValidPath(std::string_view path) {
  return E(3044, "'" + S(path) +
                     "' is not a valid path.  Make sure that the path name is spelled correctly "
                     "and that you are connected to the server on which the file resides.");
}
SqlError FileNotFound(std::string_view path) {
  return E(3024, "Could not find file '" + S(path) + "'.");
}
SqlError UnrecognizedDatabaseFormat(std::string_view path) {
  return E(3343, "Unrecognized database format '" + S(path) + "'.");
}
SqlError FileAlreadyInUse(std::string_view path) {
  return E(3045, "Could not use '" + S(path) + "'; file already in use.");
}
SqlError NotAValidPassword() {
  return E(3031, "Not a valid password.");
}
SqlError LoginAlreadyExists(std::string_view name) {
  return E(15025, "The server principal '" + S(name) + "' already exists.", 16, 2);
}
// Serves both an unknown login and a wrong password, so the reply does not tell which one failed.
SqlError LoginFailed(std::string_view user) {
  return E(18456, "Login failed for user '" + S(user) + "'.", 14, 1);
}

// Takes the error as an argument instead of reading errno, so the caller must save errno before
// another call can overwrite it. With ENOENT the message ends "Operating system error 2(The system
// cannot find the file specified.)."
SqlError CannotOpenBackupDevice(std::string_view path, int os_error) {
  return E(3201, "Cannot open backup device '" + S(path) + "'. Operating system error " +
                     OsErrorText(os_error) + ".");
}
SqlError MalformedMediaFamily(std::string_view path) {
  return E(3241,
           "The media family on device '" + S(path) +
               "' is incorrectly formed. SQL Server cannot process this media family.",
           16, 0);
}
SqlError RestoreMasterNeedsSingleUser() {
  return E(3108, "To restore the master database, the server must be running in single-user mode.");
}
SqlError BackupOfOtherDatabase(std::string_view existing) {
  return E(3154,
           "The backup set holds a backup of a database other than the existing '" + S(existing) +
               "' database.",
           16, 4);
}
// For a hold by the requesting session itself; ExclusiveAccessNotObtained has the general wording
// and names no database.
SqlError DatabaseInUseBySession(std::string_view name) {
  return E(3102, "RESTORE cannot process database '" + S(name) +
                     "' because it is in use by this session. It is recommended that the master "
                     "database be used when performing this operation.");
}
SqlError ExclusiveAccessNotObtained() {
  return E(3101, "Exclusive access could not be obtained because the database is in use.");
}

}  // namespace engine::errors
