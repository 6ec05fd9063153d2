#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/store_config.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

// Registers `username` on `homeserver` and signs this device in to the new account over the
// account's store, as a password sign-in does (the password is never logged or stored).
// Completes by itself the interactive-authentication stages that need no person: the dummy
// stage, and the registration-token stage when `token` is given (the empty text counts);
// servers that ask for anything else in every flow are refused with the offered flows.
// Sends at most four registration requests. Fails with `homeserver` when the client cannot be
// built, `sdk` when no flow can be completed, else the converted failure.
boost::asio::awaitable<Expected<std::shared_ptr<client::ClientState>, rpc::CoreError>>
register_account(std::string homeserver, std::string username, std::string password,
                 std::string device_name, std::optional<std::string> token,
                 records::StoreConfig store);

}  // namespace halvorsine::account
