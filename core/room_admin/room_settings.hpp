#pragma once

// A room's administrative settings in one record: from the server (the whole current state,
// the room's local aliases and its directory visibility) or from the local store alone.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/room_settings.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::room_admin {

// Asks the server: only the state request can fail the call; the aliases and the directory
// visibility are optional facts (empty, respectively not published, when unreadable).
boost::asio::awaitable<Expected<records::RoomSettings, rpc::CoreError>> room_settings(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

// From the stored state only, without a request: never published, no local aliases.
boost::asio::awaitable<Expected<records::RoomSettings, rpc::CoreError>> local_room_settings(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

}  // namespace halvorsine::room_admin
