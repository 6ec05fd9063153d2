#pragma once

// Account registration of the client-server API.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/api/uia_auth_data.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

// One registration request of kind "user". The server answers a request without (enough)
// authentication with a challenge (see uia_challenge); the same request is then sent again
// with the data of the next stage.
struct RegistrationRequest {
  std::string username;
  std::string password;  // secret: never logged
  std::string initial_device_display_name;
  bool request_refresh_token = true;
  std::optional<UiaAuthData> auth;  // absent on the first request
};

// Names the user and the stage only.
std::ostream& operator<<(std::ostream& out, const RegistrationRequest& request);

struct RegistrationResponse {
  ids::UserId user_id;
  // The new device's session; none when the server created the account without signing it in.
  struct SignedIn {
    std::string device_id;
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::chrono::milliseconds> expires_in;
  };
  std::optional<SignedIn> signed_in;
};

// Names the user and the device only.
std::ostream& operator<<(std::ostream& out, const RegistrationResponse& response);

// POST /_matrix/client/v3/register?kind=user, unauthenticated, asking to be signed in
// (`inhibit_login` false) without a device id of our own.
boost::asio::awaitable<Expected<RegistrationResponse, Error>> register_account(
    const ApiClient& api, RegistrationRequest request);

}  // namespace halvorsine::sdk::api
