#pragma once

// Room administration endpoints of the client-server API: the whole room state, the alias
// directory, the room directory's visibility, upgrades, member lists by membership, knocks,
// reports, redactions and the server's capabilities. Ids go into paths as given; every path
// segment is encoded by the path builder.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/server_name.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::room_actions {

// GET /_matrix/client/v3/rooms/{roomId}/state: every current state event, as the server sent
// them (an array; anything else is a malformed answer).
boost::asio::awaitable<Expected<nlohmann::json, Error>> room_state_request(
    const api::ApiClient& api, const ids::RoomId& room_id);

// GET /_matrix/client/v3/rooms/{roomId}/aliases: the room's aliases on this server, in the
// server's order (entries that are not strings are skipped).
boost::asio::awaitable<Expected<std::vector<std::string>, Error>> room_aliases_request(
    const api::ApiClient& api, const ids::RoomId& room_id);

// GET /_matrix/client/v3/directory/list/room/{roomId}: the visibility text ("public",
// "private", or the server's own word; empty when the answer has none).
boost::asio::awaitable<Expected<std::string, Error>> directory_visibility_request(
    const api::ApiClient& api, const ids::RoomId& room_id);

// PUT /_matrix/client/v3/directory/list/room/{roomId} with the visibility.
boost::asio::awaitable<Expected<Unit, Error>> set_directory_visibility_request(
    const api::ApiClient& api, const ids::RoomId& room_id, bool published);

// PUT, respectively DELETE, /_matrix/client/v3/directory/room/{roomAlias}.
boost::asio::awaitable<Expected<Unit, Error>> create_alias_request(const api::ApiClient& api,
                                                                   const std::string& alias,
                                                                   const ids::RoomId& room_id);
boost::asio::awaitable<Expected<Unit, Error>> delete_alias_request(const api::ApiClient& api,
                                                                   const std::string& alias);

// POST /_matrix/client/v3/rooms/{roomId}/upgrade: answers the replacement room's id.
boost::asio::awaitable<Expected<std::string, Error>> upgrade_room_request(
    const api::ApiClient& api, const ids::RoomId& room_id, std::string new_version);

// GET /_matrix/client/v3/rooms/{roomId}/members?membership=…: the member events of one
// membership state.
boost::asio::awaitable<Expected<std::vector<nlohmann::json>, Error>> members_in_state_request(
    const api::ApiClient& api, const ids::RoomId& room_id, std::string membership);

// POST /_matrix/client/v3/rooms/{roomId}/unban; the reason as given (none: no `reason`).
boost::asio::awaitable<Expected<Unit, Error>> unban_user_request(const api::ApiClient& api,
                                                                 const ids::RoomId& room_id,
                                                                 ids::UserId user_id,
                                                                 std::optional<std::string> reason);

// POST /_matrix/client/v3/knock/{roomIdOrAlias} through the given servers; answers the room id.
boost::asio::awaitable<Expected<std::string, Error>> knock_request(
    const api::ApiClient& api, const std::string& room_id_or_alias,
    std::optional<std::string> reason, const std::vector<ids::ServerName>& via);

// POST /_matrix/client/v3/rooms/{roomId}/report/{eventId} with the score -100 and the reason
// when given.
boost::asio::awaitable<Expected<Unit, Error>> report_event_request(
    const api::ApiClient& api, const ids::RoomId& room_id, const std::string& event_id,
    std::optional<std::string> reason);

// POST /_matrix/client/v3/rooms/{roomId}/report with the reason.
boost::asio::awaitable<Expected<Unit, Error>> report_room_request(const api::ApiClient& api,
                                                                  const ids::RoomId& room_id,
                                                                  std::string reason);

// PUT /_matrix/client/v3/rooms/{roomId}/redact/{eventId}/{txnId} under a fresh transaction id.
boost::asio::awaitable<Expected<Unit, Error>> redact_request(const api::ApiClient& api,
                                                             const ids::RoomId& room_id,
                                                             const std::string& event_id,
                                                             std::optional<std::string> reason);

// GET /_matrix/client/v3/capabilities: the `capabilities` object (empty when the answer has
// none).
boost::asio::awaitable<Expected<nlohmann::json, Error>> capabilities_request(
    const api::ApiClient& api);

// GET /_matrix/client/v1/media/config: `m.upload.size`, none when the server states none.
boost::asio::awaitable<Expected<std::optional<std::uint64_t>, Error>> media_config_request(
    const api::ApiClient& api);

// GET /_matrix/client/v3/profile/{userId}: the display name and avatar, each none when absent.
struct Profile {
  std::optional<std::string> display_name;
  std::optional<std::string> avatar_url;
};
boost::asio::awaitable<Expected<Profile, Error>> profile_request(const api::ApiClient& api,
                                                                 const ids::UserId& user_id);

}  // namespace halvorsine::sdk::room_actions
