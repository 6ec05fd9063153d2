#pragma once

// Global account-data endpoints of the client-server API.

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

// GET /_matrix/client/v3/user/{userId}/account_data/{type}: the event's content as the server
// holds it; none when the server has none (M_NOT_FOUND).
boost::asio::awaitable<Expected<std::optional<nlohmann::json>, Error>> fetch_account_data(
    const ApiClient& api, ids::UserId user_id, std::string type);

// PUT /_matrix/client/v3/user/{userId}/account_data/{type}: replaces the whole content.
boost::asio::awaitable<Expected<Unit, Error>> set_account_data(const ApiClient& api,
                                                               ids::UserId user_id,
                                                               std::string type,
                                                               nlohmann::json content);

}  // namespace halvorsine::sdk::api
