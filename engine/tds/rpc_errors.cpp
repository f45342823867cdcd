/*
 * Builds, without throwing them, the errors that RPC value decoding and prepared-handle lookup
 * raise.
 */
#include "engine/tds/rpc_errors.h"

#include <string>

#include "engine/common/error_factory.h"

namespace engine::errors {

using factory::E;
using factory::S;

SqlError PreparedHandleNotFound(int32_t handle) {
  // A NULL handle is reported as 0, the value FindPrepared substitutes before its lookup.
  return E(8179, "Could not find prepared statement with handle " + std::to_string(handle) + ".");
}

SqlError WireDateOutOfRange(std::string_view wire_type) {
  return E(242, "The conversion of a " + S(wire_type) +
                    " data type to a datetime data type resulted in an out-of-range value.");
}

}  // namespace engine::errors
