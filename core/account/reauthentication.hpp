#pragma once

// User-interactive re-authentication of a guarded account request: every call sends the
// request once, with the caller's answer to the server's last challenge or without one, and
// says what happened. The server's session carries the progress; the core keeps nothing.

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>

#include "core/records/uia_auth.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/api/homeserver_url.hpp"
#include "sdk/api/uia_auth_data.hpp"
#include "sdk/api/uia_challenge.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// The authentication data of an answer: a password names the signed-in user (`notSignedIn`
// without one) and carries the session when given; a fallback answer acknowledges its session.
Expected<sdk::api::UiaAuthData, rpc::CoreError> build_uia_auth(const sdk::client::Client& client,
                                                               const records::UiaAuth& answer);

// `authRequired` with the challenge's session and flows, and, when a flow offers single sign-on
// and the session is known, the server's web fallback page for that stage. The page lies under
// the homeserver URL taken as a folder, so a path prefix keeps all of its segments.
records::UiaOutcome uia_outcome_from_challenge(const sdk::api::HomeserverUrl& homeserver,
                                               const sdk::api::UiaChallenge& challenge);

// One guarded request, given the authentication data or none.
using GuardedRequest = std::function<boost::asio::awaitable<Expected<Unit, sdk::Error>>(
    std::optional<sdk::api::UiaAuthData>)>;

// Sends the request once: `done` when it goes through; `authRequired` for a challenge, except
// after a password the server did not take, which is `invalidCredentials`; any other failure
// converted.
boost::asio::awaitable<Expected<records::UiaOutcome, rpc::CoreError>> run_with_uia(
    const sdk::client::Client& client, const std::optional<records::UiaAuth>& answer,
    const GuardedRequest& request);

}  // namespace halvorsine::account
