#pragma once

// Starting the account over with a new cross-signing identity, when every verified device and
// the recovery key are lost. The server guards the upload of the new keys: a password or
// single-sign-on account re-authenticates (the page calls again with the answer), an account
// signed in through OAuth approves the reset in the browser while the call waits.

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/uia_auth.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::trust {

// Receives the address where an OAuth account approves the reset.
using ApprovalUrlSink = std::function<void(std::string)>;

// The reset as a call: a new identity made and uploaded with `auth` (none the first time).
// `authRequired` when the server wants re-authentication and none was given (nothing changes
// then); `invalidCredentials` for a password the server refused. While it waits it can be
// stopped with `cancel_pending_identity_reset` ("identity reset cancelled"). Sync pauses while
// the reset may wait for the user and runs again afterwards, whatever the outcome.
boost::asio::awaitable<Expected<records::UiaOutcome, rpc::CoreError>> reset_identity_with_auth(
    std::shared_ptr<client::ClientState> state, std::optional<records::UiaAuth> auth,
    ApprovalUrlSink approval_url);

// Stops the client's waiting reset, if any.
void cancel_pending_identity_reset(const client::ClientState& state);

}  // namespace halvorsine::trust
