#pragma once

// Removing and banning members, and renaming a room or changing its topic. Whether the user may
// do it is the homeserver's call: a refusal comes back as `matrix`.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"
#include "sdk/room_actions/membership_requests.hpp"

namespace halvorsine::rooms {

// Looks the room up before checking the user id; the reason goes out as given (none: no
// reason).
boost::asio::awaitable<CoreResult> remove_member(std::shared_ptr<sdk::client::Client> client,
                                                 sdk::room_actions::Removal removal,
                                                 std::string room_id, std::string user_id,
                                                 std::optional<std::string> reason);

// Texts are sent as given, without trimming: an empty name unnames the room.
boost::asio::awaitable<CoreResult> set_room_name(std::shared_ptr<sdk::client::Client> client,
                                                 std::string room_id, std::string name);
boost::asio::awaitable<CoreResult> set_room_topic(std::shared_ptr<sdk::client::Client> client,
                                                  std::string room_id, std::string topic);

}  // namespace halvorsine::rooms
