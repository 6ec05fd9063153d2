/*
 * Turns an empty name into an `invalidId` error; a name of blanks passes.
 */
#include "core/rooms/required_name.hpp"

#include <string>

namespace halvorsine::rooms {

CoreResult required_name(std::string_view name, std::string_view what) {
  if (name.empty())
    return unexpected(rpc::CoreError::invalid_id("the " + std::string(what) + " is empty"));
  return Unit{};
}

}  // namespace halvorsine::rooms
