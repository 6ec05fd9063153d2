#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/room_id.hpp"

namespace halvorsine::sdk::room_actions {

// The `room_id` of a success answer that names a room (joining, creating, resolving an alias);
// a missing or invalid one is a malformed answer of `endpoint`.
Expected<ids::RoomId, Error> answered_room_id(const nlohmann::json& answer, std::string_view endpoint);

}  // namespace halvorsine::sdk::room_actions
