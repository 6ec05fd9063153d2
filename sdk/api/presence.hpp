#pragma once

// Presence endpoints of the client-server API: another user's reported state, and the own one.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

// A user's presence as the server reports it; the state is the server's text, unchecked.
struct PresenceAnswer {
  std::string presence;
  std::optional<std::uint64_t> last_active_ago;
  bool currently_active = false;
  std::optional<std::string> status_msg;
};

// GET /_matrix/client/v3/presence/{userId}/status.
boost::asio::awaitable<Expected<PresenceAnswer, Error>> get_presence(const ApiClient& api,
                                                                     const ids::UserId& user_id);

// PUT /_matrix/client/v3/presence/{userId}/status for the signed-in user; `status_msg` is left
// out when none, and sent as it is (an empty text included) otherwise.
boost::asio::awaitable<Expected<Unit, Error>> put_presence(const ApiClient& api,
                                                           const ids::UserId& user_id,
                                                           const std::string& state,
                                                           const std::optional<std::string>& status_msg);

}  // namespace halvorsine::sdk::api
