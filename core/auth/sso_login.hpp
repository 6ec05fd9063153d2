#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/url/url_view.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/auth/pending_login.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// Starts a sign-in through the homeserver's single sign-on: builds the account's client over its
// store and answers the browser sign-in, whose URL is the homeserver's SSO redirect for
// `provider_id` (or the server's own choice) returning to `redirect_uri`, which is passed on
// unchecked.
boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, rpc::CoreError>> start_sso_login(
    std::string homeserver, records::StoreConfig store, std::string redirect_uri,
    std::optional<std::string> provider_id);

// The login token that single sign-on put into the redirect's query: the value of the first
// parameter named exactly "loginToken", form-decoded ("+" reads as a blank); none without one.
std::optional<std::string> login_token_of(boost::urls::url_view redirect);

// Signs `client` in with the login token of `redirect` on a new device named `device_name`.
// `sdk` "the redirect carries no login token" without one; the server's refusal as `sdk` with
// its text.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> finish_sso_login(
    sdk::client::Client& client, boost::urls::url_view redirect, std::string device_name);

}  // namespace halvorsine::auth
