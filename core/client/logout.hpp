#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>

#include "core/client/client_state.hpp"
#include "core/records/session.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

// How long signing out a stored session waits for the homeserver before it gives up waiting.
inline constexpr std::chrono::seconds kLogoutSessionPatience{10};

// Signs the live client out on the homeserver; the client then holds no session. The object
// stays registered; the page deletes the account's store afterwards.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> logout(const ClientState& state);

// Signs out a stored session without a live client for it, on a throw-away client without a
// store. A homeserver that does not answer within `patience` counts as done: the request is
// abandoned and nothing is left behind on this device.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> logout_session(
    records::Session session, std::chrono::milliseconds patience = kLogoutSessionPatience);

}  // namespace halvorsine::client
