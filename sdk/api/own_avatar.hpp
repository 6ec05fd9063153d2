#pragma once

// The signed-in user's avatar in their profile.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

// Sets the avatar to `url` (PUT /_matrix/client/v3/profile/{userId}/avatar_url), or removes it
// when none: the field is deleted, and on a server that does not know field deletion it is set
// to null instead.
boost::asio::awaitable<Expected<Unit, Error>> set_own_avatar(const ApiClient& api,
                                                             const ids::UserId& user_id,
                                                             const std::optional<std::string>& url);

}  // namespace halvorsine::sdk::api
