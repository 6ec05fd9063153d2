#pragma once

#include <string_view>

#include "core/rooms/core_result.hpp"

namespace halvorsine::rooms {

// An event type, an account-data type or a widget id names what the server stores: an empty
// one is refused ("the <what> is empty") before any request is made.
CoreResult required_name(std::string_view name, std::string_view what);

}  // namespace halvorsine::rooms
