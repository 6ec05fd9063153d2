#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/auth/pending_login.hpp"
#include "core/records/app_info.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// Starts a sign-in through the homeserver's OAuth 2.0 authorization server: builds the account's
// client over its store, makes sure the program is a registered client there (a client id from
// `known_client_ids`, an object of server URL → client id whose other keys are passed over, or
// a dynamic registration described by `app`) and answers the browser sign-in, whose URL is the
// authorization request (PKCE, a fresh state, and "prompt=create" when `create_account`).
boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, rpc::CoreError>> start_oauth_login(
    std::string homeserver, records::StoreConfig store, std::string redirect_uri,
    records::AppInfo app, bool create_account, std::optional<records::SharedJson> known_client_ids);

}  // namespace halvorsine::auth
