#pragma once

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/room_id.hpp"

namespace halvorsine::sdk::api {

// POST /_matrix/client/v3/search over room events, for `term` as given, in one room when one is
// named; the server's defaults for everything else. Answers the first batch as the server sent
// it.
boost::asio::awaitable<Expected<nlohmann::json, Error>> search_room_events(
    const ApiClient& api, std::string term, const std::optional<ids::RoomId>& room);

}  // namespace halvorsine::sdk::api
