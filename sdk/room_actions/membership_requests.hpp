#pragma once

// Membership endpoints of the client-server API: joining, leaving, inviting, kicking and
// banning. Every room id, alias and user id goes into the path or body as given; the caller
// has checked them.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/server_name.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::room_actions {

// Names the servers to reach the room through, as `via` and, for servers that predate it,
// `server_name`.
void add_via_servers(api::ApiPath& path, const std::vector<ids::ServerName>& via);

// POST /_matrix/client/v3/join/{roomIdOrAlias}, through the given servers (as `via` and, for
// servers that predate it, `server_name`). Answers the joined room's id.
boost::asio::awaitable<Expected<ids::RoomId, Error>> join_room_request(
    const api::ApiClient& api, std::string room_id_or_alias, std::vector<ids::ServerName> via);

// POST /_matrix/client/v3/rooms/{roomId}/leave: leaves a room, or rejects an invite.
boost::asio::awaitable<Expected<Unit, Error>> leave_room_request(const api::ApiClient& api,
                                                                 ids::RoomId room_id);

// POST /_matrix/client/v3/rooms/{roomId}/invite.
boost::asio::awaitable<Expected<Unit, Error>> invite_user_request(const api::ApiClient& api,
                                                                  ids::RoomId room_id,
                                                                  ids::UserId user_id);

// What the moderator does to a member: POST .../kick or .../ban.
enum class Removal { kick, ban };

// Sends the reason as given: none sends no `reason`, an empty text an empty one.
boost::asio::awaitable<Expected<Unit, Error>> remove_user_request(
    const api::ApiClient& api, Removal removal, ids::RoomId room_id, ids::UserId user_id,
    std::optional<std::string> reason);

}  // namespace halvorsine::sdk::room_actions
