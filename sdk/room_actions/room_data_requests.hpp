#pragma once

// Room state and per-room account-data endpoints of the client-server API.

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_id.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::room_actions {

// PUT /_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}. Answers the event id.
boost::asio::awaitable<Expected<std::string, Error>> send_state_request(const api::ApiClient& api,
                                                                        ids::RoomId room_id,
                                                                        std::string type,
                                                                        std::string state_key,
                                                                        nlohmann::json content);

// GET /_matrix/client/v3/rooms/{roomId}/state/{eventType}/{stateKey}: the event's content as the
// server holds it now; none when the server has no such event (M_NOT_FOUND).
boost::asio::awaitable<Expected<std::optional<nlohmann::json>, Error>> fetch_state_request(
    const api::ApiClient& api, ids::RoomId room_id, std::string type, std::string state_key);

// GET /_matrix/client/v3/rooms/{roomId}/state: every current state event of the room, as the
// server lists them.
boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_room_state_request(
    const api::ApiClient& api, ids::RoomId room_id);

// GET /_matrix/client/v3/rooms/{roomId}/members: the room's member events, except those of
// users who left.
boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_members_request(
    const api::ApiClient& api, ids::RoomId room_id);

// PUT /_matrix/client/v3/user/{userId}/rooms/{roomId}/tags/{tag}, with the order when given.
boost::asio::awaitable<Expected<Unit, Error>> set_tag_request(const api::ApiClient& api,
                                                              ids::UserId user_id,
                                                              ids::RoomId room_id, std::string tag,
                                                              std::optional<double> order);

// DELETE /_matrix/client/v3/user/{userId}/rooms/{roomId}/tags/{tag}.
boost::asio::awaitable<Expected<Unit, Error>> remove_tag_request(const api::ApiClient& api,
                                                                 ids::UserId user_id,
                                                                 ids::RoomId room_id,
                                                                 std::string tag);

// PUT /_matrix/client/v3/user/{userId}/rooms/{roomId}/account_data/{type}.
boost::asio::awaitable<Expected<Unit, Error>> set_room_account_data_request(
    const api::ApiClient& api, ids::UserId user_id, ids::RoomId room_id, std::string type,
    nlohmann::json content);

}  // namespace halvorsine::sdk::room_actions
