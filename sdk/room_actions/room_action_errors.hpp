#pragma once

#include <memory>
#include <string_view>

#include "sdk/client/client.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/ids/user_id.hpp"
#include "sdk/rooms/membership.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::sdk::room_actions {

// A room whose membership does not allow the operation, e.g. "wrong room state: expected
// Invited or Left, got Joined".
Error wrong_room_state(std::string_view expected, rooms::Membership actual);

// The membership as these errors name it: "Joined", "Invited", "Left", "Knocked", "Banned".
std::string_view membership_state_name(rooms::Membership membership);

// What most operations take from their client first: its room store, its signed-in user.
Expected<std::shared_ptr<rooms::RoomStore>, Error> room_store_of(const client::Client& client);
Expected<ids::UserId, Error> own_user_of(const client::Client& client);

}  // namespace halvorsine::sdk::room_actions
