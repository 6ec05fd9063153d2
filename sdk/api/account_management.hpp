#pragma once

// Account operations of the client-server API that the server may guard with user-interactive
// authentication: each takes the authentication data of one stage, or none for the first try.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/api/uia_auth_data.hpp"

namespace halvorsine::sdk::api {

// POST /_matrix/client/v3/account/password with `new_password` (never logged) and
// `logout_devices` true, which signs the account's other devices out.
boost::asio::awaitable<Expected<Unit, Error>> change_password(const ApiClient& api,
                                                              std::string new_password,
                                                              std::optional<UiaAuthData> auth);

// POST /_matrix/client/v3/account/deactivate with `erase`; no identity server is named.
boost::asio::awaitable<Expected<Unit, Error>> deactivate_account(const ApiClient& api, bool erase,
                                                                 std::optional<UiaAuthData> auth);

// POST /_matrix/client/v3/delete_devices with the ids as given, in order.
boost::asio::awaitable<Expected<Unit, Error>> delete_devices(const ApiClient& api,
                                                             std::vector<std::string> device_ids,
                                                             std::optional<UiaAuthData> auth);

}  // namespace halvorsine::sdk::api
