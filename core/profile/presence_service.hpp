#pragma once

// Presence read for any user and published for the signed-in one, asked of the homeserver on
// every call: the core keeps no presence of its own.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/records/user_profile.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/api/presence.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::profile {

// The record of a server's answer: states other than "online" and "unavailable" read as
// offline, and an empty status message as none.
records::PresenceInfo presence_info_of(const sdk::api::PresenceAnswer& answer);

// None for an invalid id, an unknown user, a server without presence or a failed request.
boost::asio::awaitable<std::optional<records::PresenceInfo>> fetch_presence(
    const sdk::client::Client& client, const std::string& user_id);

// Publishes the own state with the status message unchanged (none leaves it out).
boost::asio::awaitable<Expected<Unit, rpc::CoreError>> send_own_presence(
    const sdk::client::Client& client, records::Presence state,
    const std::optional<std::string>& status_msg);

// Whether the server keeps presence: publishes "online" and reads it back. Never fails.
boost::asio::awaitable<bool> presence_supported(const sdk::client::Client& client);

}  // namespace halvorsine::profile
