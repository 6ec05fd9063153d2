#pragma once

// Account endpoints of the client-server API: who the access token belongs to, and logout.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

struct WhoAmI {
  ids::UserId user_id;
  std::optional<std::string> device_id;
  bool is_guest = false;
};

// GET /_matrix/client/v3/account/whoami, authenticated.
boost::asio::awaitable<Expected<WhoAmI, Error>> whoami(const ApiClient& api);

// POST /_matrix/client/v3/logout, authenticated: ends the access token's session.
boost::asio::awaitable<Expected<Unit, Error>> logout(const ApiClient& api);

}  // namespace halvorsine::sdk::api
