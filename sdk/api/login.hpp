#pragma once

// Sign-in endpoints of the client-server API: the offered login types, password and login-token
// sign-in and the renewal of an access token.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sdk/api/api_client.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::sdk::api {

struct IdentityProvider {
  std::string id;
  std::string name;
  std::optional<std::string> icon;  // a content URI as text
  std::optional<std::string> brand;
};

struct LoginFlow {
  std::string type;  // "m.login.password", "m.login.sso", "m.login.token", ...
  std::vector<IdentityProvider> identity_providers;  // "m.login.sso" only; may be empty
};

// GET /_matrix/client/v3/login, unauthenticated: the login types in the server's order.
boost::asio::awaitable<Expected<std::vector<LoginFlow>, Error>> get_login_flows(
    const ApiClient& api);

struct PasswordLogin {
  std::string user;  // a user id or only its localpart, sent as it is (m.id.user)
  std::string password;
  std::optional<std::string> initial_device_display_name;  // sent when given, even if empty
  std::optional<std::string> device_id;                    // the server makes one when absent
  bool request_refresh_token = true;
};

// Names the user only.
std::ostream& operator<<(std::ostream& out, const PasswordLogin& login);

struct LoginResponse {
  ids::UserId user_id;
  std::string device_id;
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::chrono::milliseconds> expires_in;
  std::optional<std::string> well_known_homeserver;  // `well_known` m.homeserver base_url
};

// Names the user and the device only.
std::ostream& operator<<(std::ostream& out, const LoginResponse& response);

// POST /_matrix/client/v3/login with type m.login.password, unauthenticated.
boost::asio::awaitable<Expected<LoginResponse, Error>> login_with_password(const ApiClient& api,
                                                                           PasswordLogin login);

// A sign-in with the one-time login token that single sign-on hands back to the client.
struct TokenLogin {
  std::string token;  // secret until spent: never logged
  std::string initial_device_display_name;
};

std::ostream& operator<<(std::ostream& out, const TokenLogin& login);

// POST /_matrix/client/v3/login with type m.login.token, unauthenticated; no refresh token is
// asked for and the server makes the device.
boost::asio::awaitable<Expected<LoginResponse, Error>> login_with_token(const ApiClient& api,
                                                                        TokenLogin login);

struct RefreshedTokens {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::chrono::milliseconds> expires_in;
};

std::ostream& operator<<(std::ostream& out, const RefreshedTokens& tokens);

// POST /_matrix/client/v3/refresh, unauthenticated (the refresh token is the credential).
boost::asio::awaitable<Expected<RefreshedTokens, Error>> refresh_access_token(
    const ApiClient& api, std::string refresh_token);

}  // namespace halvorsine::sdk::api
