#pragma once

// Trust in users' cross-signing identities: whether one is verified, accepting a changed one,
// and the identity states of a room's members as they change.

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/records/identity_change.hpp"
#include "core/records/user_trust.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::trust {

// The user's trust, after asking the server for the user's current keys.
boost::asio::awaitable<Expected<records::UserTrust, rpc::CoreError>> user_trust(
    const client::ClientState& state, std::string user_id);

// Accepts the user's current identity as the encryption knows it (no server request): a
// formerly verified one loses its verification, any other is pinned.
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> acknowledge_identity(
    const client::ClientState& state, std::string user_id);

// Sends the identity states of the room's members that are not simply pinned at first (the
// list may be empty), then each change of a member's state, in batches; ends with the
// encryption. A room that cannot be found or watched is logged and ends the stream at once.
boost::asio::awaitable<void> identity_changes_stream(
    std::weak_ptr<client::ClientState> state, std::string room_id,
    std::function<void(std::vector<records::IdentityChange>)> send);

}  // namespace halvorsine::trust
