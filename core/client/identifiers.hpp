#pragma once

#include <string_view>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::client {

// The whole text as a room id, respectively a user id, without trimming or case changes. A
// rejected text is `invalidId` with the parser's description.
Expected<sdk::ids::RoomId, rpc::CoreError> parse_room_id(std::string_view text);
Expected<sdk::ids::UserId, rpc::CoreError> parse_user_id(std::string_view text);

}  // namespace halvorsine::client
