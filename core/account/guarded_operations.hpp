#pragma once

// The account operations that the homeserver may guard with re-authentication. Each call sends
// its request once (see run_with_uia); the caller repeats it with its answer to the challenge.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/uia_auth.hpp"
#include "core/records/uia_outcome.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::account {

using UiaResult = boost::asio::awaitable<Expected<records::UiaOutcome, rpc::CoreError>>;

// The new password goes as given; the server signs the account's other devices out. After
// `done` the session signs in again on its own device with the new password, so that it keeps
// tokens the server still holds.
UiaResult change_password_with_auth(std::shared_ptr<sdk::client::Client> client,
                                    std::string new_password,
                                    std::optional<records::UiaAuth> answer);

// After `done` the client, its sync and its store stay as they are until the caller signs out.
UiaResult deactivate_account_with_auth(std::shared_ptr<sdk::client::Client> client, bool erase,
                                       std::optional<records::UiaAuth> answer);

// The ids go as given, in order; none is checked against the device list.
UiaResult delete_devices_with_auth(std::shared_ptr<sdk::client::Client> client,
                                   std::vector<std::string> device_ids,
                                   std::optional<records::UiaAuth> answer);

}  // namespace halvorsine::account
