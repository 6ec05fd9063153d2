#pragma once

#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// Checks a room version identifier: the versions the Matrix specification defines and custom
// ones alike are 1 to 32 characters of ASCII letters, digits, '.' and '-'. The error is the
// cause, e.g. "room version is empty".
Expected<std::string, std::string> parse_room_version(std::string_view text);

}  // namespace halvorsine::sdk::ids
