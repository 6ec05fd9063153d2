#pragma once

// Joining, leaving, accepting and declining invites, inviting others, and reading an invite.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/invite_info.hpp"
#include "core/rooms/core_result.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rooms {

// Joins by room id or alias through the via servers that are valid server names (the others are
// dropped); answers the joined room's id. A text that is neither id nor alias is `invalidId`
// and sends nothing.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> join_room(
    std::shared_ptr<sdk::client::Client> client, std::string room_id_or_alias,
    std::optional<std::vector<std::string>> via);

// Leaves a known room; for an invited room this declines the invite.
boost::asio::awaitable<CoreResult> leave_room(std::shared_ptr<sdk::client::Client> client,
                                              std::string room_id);

// Joins a known invited room; an already joined one fails with `sdk`.
boost::asio::awaitable<CoreResult> accept_invite(std::shared_ptr<sdk::client::Client> client,
                                                 std::string room_id);

boost::asio::awaitable<Expected<records::InviteInfo, rpc::CoreError>> invite_info(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

// Invites a user to a known room.
boost::asio::awaitable<CoreResult> invite_user(std::shared_ptr<sdk::client::Client> client,
                                               std::string room_id, std::string user_id);

}  // namespace halvorsine::rooms
