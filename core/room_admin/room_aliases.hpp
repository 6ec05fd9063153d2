#pragma once

// A room's addresses: entries of the server's alias directory, and the room's canonical alias
// with its alternatives.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// The alias is checked before the room id; the room need not be one the client knows.
boost::asio::awaitable<rooms::CoreResult> add_room_alias(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string alias);
// Only the directory entry goes; the room's canonical-alias event stays as it is.
boost::asio::awaitable<rooms::CoreResult> remove_room_alias(
    std::shared_ptr<sdk::client::Client> client, std::string alias);

// Writes `m.room.canonical_alias`: `alt_aliases` as given, `alias` only when one is given (none
// clears the main alias). A given alias must be one.
boost::asio::awaitable<rooms::CoreResult> set_canonical_alias(
    std::shared_ptr<sdk::client::Client> client, std::string room_id,
    std::optional<std::string> alias, std::vector<std::string> alt_aliases);

}  // namespace halvorsine::room_admin
