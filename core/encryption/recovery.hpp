#pragma once

// Recovery and the key backup, as the page asks for them: set recovery up, replace the
// recovery key, recover with a key or passphrase, and whether the server holds a key backup.

#include <boost/asio/awaitable.hpp>
#include <string>
#include <string_view>

#include "core/client/client_state.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::encryption {

// The text without white space at either end (Unicode white space; inner spaces stay, so a key
// typed in groups keeps its groups).
std::string trim_white_space(std::string_view text);

boost::asio::awaitable<Expected<std::string, rpc::CoreError>> enable_recovery(
    const client::ClientState& state);
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> reset_recovery_key(
    const client::ClientState& state);
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> recover(const client::ClientState& state,
                                                               std::string input);
boost::asio::awaitable<Expected<bool, rpc::CoreError>> key_backup_exists_on_server(
    const client::ClientState& state);

}  // namespace halvorsine::encryption
