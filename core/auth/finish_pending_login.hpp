#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/auth/pending_login.hpp"
#include "core/client/client_state.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// Finishes a browser sign-in with the URL the browser came back to. The first call spends the
// sign-in whatever its outcome; a later one fails with `sdk` "this sign-in already finished".
// `device_name` names the new device of a single sign-on (OAuth names none).
boost::asio::awaitable<Expected<std::shared_ptr<client::ClientState>, rpc::CoreError>>
finish_pending_login(PendingLogin& login, std::string redirect_url, std::string device_name);

// Abandons a browser sign-in: drops its client and what the client kept for it. Spending an
// already spent one is no error.
void abort_pending_login(PendingLogin& login);

}  // namespace halvorsine::auth
