/*
 * Passes a Matrix-layer success through as done and converts its failure to a core error.
 */
#include "core/rooms/core_result.hpp"

#include "core/rpc/error_conversion.hpp"

namespace halvorsine::rooms {

CoreResult done_or_error(const Expected<Unit, sdk::Error>& outcome) {
  if (!outcome)
    return unexpected(rpc::core_error_from_sdk(outcome.error()));
  return Unit{};
}

}  // namespace halvorsine::rooms
