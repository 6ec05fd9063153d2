#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <vector>

#include "core/records/member.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rooms {

// Orders members for display, keeping the given order among equals: joined before invited,
// then higher power first (no level, i.e. unlimited power, above every number), then by the
// display name, else the user id, in lower case, compared byte by byte.
void sort_members(std::vector<records::Member>& members);

// The room's joined and invited members, sorted. The power levels are read first; when they
// cannot be read every level is null.
boost::asio::awaitable<Expected<std::vector<records::Member>, rpc::CoreError>> room_members(
    std::shared_ptr<sdk::client::Client> client, sdk::client::Room room);

}  // namespace halvorsine::rooms
