#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::auth {

// Signs a new device in by password (`user` is a user id or only its localpart, sent as given;
// the password is never logged or stored), asking for a refresh token, over the account's
// store. Fails with `homeserver` when the client cannot be built, `invalidCredentials` when the
// server refuses the password, else the converted failure.
boost::asio::awaitable<Expected<std::shared_ptr<client::ClientState>, rpc::CoreError>>
login_password(std::string homeserver, std::string user, std::string password,
               std::string device_name, records::StoreConfig store);

// Signs the already built `client` in by password; `invalidCredentials` when the server refuses
// the password, else the converted failure.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> sign_in_by_password(
    sdk::client::Client& client, std::string user, std::string password, std::string device_name);

// The state of a `client` that has just signed in; an error when it holds no usable session.
Expected<std::shared_ptr<client::ClientState>, rpc::CoreError> signed_in_state(
    std::shared_ptr<sdk::client::Client> client);

}  // namespace halvorsine::auth
