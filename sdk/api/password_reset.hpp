#pragma once

// Resetting a forgotten password through the account's e-mail address, without a session.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <ostream>
#include <string>

#include "sdk/api/api_client.hpp"
#include "sdk/api/uia_auth_data.hpp"

namespace halvorsine::sdk::api {

struct PasswordResetEmailRequest {
  std::string client_secret;  // ties the validation to this device
  std::string email;
  std::uint32_t send_attempt = 0;  // a new message goes out only for a higher number
};

// POST /_matrix/client/v3/account/password/email/requestToken, unauthenticated, without a
// next link or an identity server: the server mails a validation link to `email`. Answers the
// validation session id (`sid`).
boost::asio::awaitable<Expected<std::string, Error>> request_password_reset_email(
    const ApiClient& api, PasswordResetEmailRequest request);

struct PasswordReset {
  std::string new_password;  // secret: never logged
  bool logout_devices = false;
  UiaAuthData auth;
};

// Names the stage only.
std::ostream& operator<<(std::ostream& out, const PasswordReset& reset);

// POST /_matrix/client/v3/account/password, unauthenticated: the authentication data proves
// control of the account (a validated e-mail address); `logout_devices` true ends every other
// session of the account.
boost::asio::awaitable<Expected<Unit, Error>> reset_password(const ApiClient& api,
                                                             PasswordReset reset);

}  // namespace halvorsine::sdk::api
