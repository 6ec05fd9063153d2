#pragma once

// Profile endpoints of the client-server API: a user's whole profile, and the signed-in user's
// own fields (display name, avatar and the custom fields of extended profiles).

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

// GET /_matrix/client/v3/profile/{userId}: every field, as the server sends them.
boost::asio::awaitable<Expected<nlohmann::json, Error>> fetch_profile(const ApiClient& api,
                                                                      const ids::UserId& user_id);

// PUT /_matrix/client/v3/profile/{userId}/{field} with {field: value}.
boost::asio::awaitable<Expected<Unit, Error>> set_profile_field(const ApiClient& api,
                                                                const ids::UserId& user_id,
                                                                const std::string& field,
                                                                nlohmann::json value);

// DELETE /_matrix/client/v3/profile/{userId}/{field}; on a server from before field deletion
// (it does not know the method) the field is set to null instead.
boost::asio::awaitable<Expected<Unit, Error>> delete_profile_field(const ApiClient& api,
                                                                   const ids::UserId& user_id,
                                                                   const std::string& field);

// The own avatar set to `url`, or removed when none.
boost::asio::awaitable<Expected<Unit, Error>> set_own_avatar(const ApiClient& api,
                                                             const ids::UserId& user_id,
                                                             const std::optional<std::string>& url);

}  // namespace halvorsine::sdk::api
