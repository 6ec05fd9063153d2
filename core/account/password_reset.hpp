#pragma once

// Resetting a forgotten password before sign-in, in two calls tied together by the page: the
// first has the server mail a validation link to the account's address, the second (after the
// user followed the link) sets the new password. Neither makes a session or a store.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Asks `homeserver` to mail a validation link to `email`; answers the validation session id.
// Fails with `homeserver` when the server cannot be reached (checked first), `invalidId` for a
// malformed client secret, else the converted refusal (an unknown address, a rate limit).
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> request_password_reset(
    std::string homeserver, std::string email, std::string client_secret,
    std::uint32_t send_attempt);

// Sets the new password, proving control of the address with the validation session `sid`.
// `logout_devices` true ends every other session of the account. A server that asks for more
// (a new challenge, a validation not yet completed) is the converted failure.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> reset_password(std::string homeserver,
                                                                      std::string new_password,
                                                                      std::string client_secret,
                                                                      std::string sid,
                                                                      bool logout_devices);

}  // namespace halvorsine::account
