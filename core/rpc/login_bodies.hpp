/*
 * Offers the calls that need no signed-in client to start from. All but the abort are coroutines
 * that do nothing until awaited, take their arguments by value so that these outlive every
 * suspension, and report failure in the Expected. A PendingLogin from either start function is
 * what finish and abort expect later.
 */
#pragma once

// The bodies of the sign-in methods of `HalvorClient`, called without an object: discovery, the
// probes before sign-in, password sign-in, single sign-on, restore, and signing out a stored
// session; and of the browser sign-in they start, `PendingLogin`.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/records/app_info.hpp"
#include "core/records/registration_info.hpp"
#include "core/records/server_info.hpp"
#include "core/records/session.hpp"
#include "core/records/shared_json.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

boost::asio::awaitable<Expected<records::ServerInfo, CoreError>> rpc_client_discover(
    std::string server);
// Test the Expected first and then the bool: an answer of false is still a successful call and
// converts to true as an Expected.
boost::asio::awaitable<Expected<bool, CoreError>> rpc_client_username_available(
    std::string homeserver, std::string username);
boost::asio::awaitable<Expected<records::RegistrationInfo, CoreError>> rpc_client_registration_info(
    std::string homeserver);
boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>>
rpc_client_login_password(std::string homeserver, std::string user, std::string password,
                          std::string device_name, records::StoreConfig store);
boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>> rpc_client_restore(
    records::Session session, records::StoreConfig store);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_client_logout_session(
    records::Session session);
boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, CoreError>>
rpc_client_start_sso_login(std::string homeserver, records::StoreConfig store,
                           std::string redirect_uri, std::optional<std::string> provider_id);

// The last two arguments may be absent: create_account then means false, and known_client_ids is
// handed on as absent.
boost::asio::awaitable<Expected<std::shared_ptr<PendingLogin>, CoreError>>
rpc_client_start_oauth_login(std::string homeserver, records::StoreConfig store,
                             std::string redirect_uri, records::AppInfo app,
                             std::optional<bool> create_account,
                             std::optional<records::SharedJson> known_client_ids);

// The state inside a login can be taken out once, so a login serves for one finish or one abort.
boost::asio::awaitable<Expected<std::shared_ptr<HalvorClient>, CoreError>> rpc_pending_login_finish(
    std::shared_ptr<PendingLogin> login, std::string redirect_url, std::string device_name);
// There is no error to return here, unlike in the other calls.
NullResult rpc_pending_login_abort(std::shared_ptr<PendingLogin> login);

}  // namespace halvorsine::rpc
