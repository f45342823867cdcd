// Factories for the errors remote procedure calls raise beyond the executor's
// (engine/execution/exec_errors.h), one per message, worded as SQL Server words them.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/common/error.h"

namespace engine::errors {

// 8179 "Could not find prepared statement with handle 7."
SqlError PreparedHandleNotFound(int32_t handle);
// 242 for a date, datetime2 or datetimeoffset parameter outside datetime's range (1753-9999);
// `wire_type` is the sent type's name ("date", "datetime2").
SqlError WireDateOutOfRange(std::string_view wire_type);

}  // namespace engine::errors
