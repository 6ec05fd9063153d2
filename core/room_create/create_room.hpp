#pragma once

// Creating a room or space from the page's options, and linking it into its parent space.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/records/create_room_options.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::room_create {

// Checks the options (ids, room version) and, with a parent space, that the space takes the
// room; any failure there sends nothing. Then creates the room and, with a parent, sends the
// space's `m.space.child` link (via the own server). Answers the new room's id; a refused link
// fails the call after the room exists (it keeps its own parent link).
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> create_room(
    std::shared_ptr<sdk::client::Client> client, records::CreateRoomOptions options);

}  // namespace halvorsine::room_create
