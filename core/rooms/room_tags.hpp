#pragma once

// The favourite, low-priority and other tags of a room, and its marked-unread flag.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/room_tag.hpp"
#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::rooms {

// Favouring drops the low-priority tag; un-favouring keeps it.
boost::asio::awaitable<CoreResult> set_favourite(std::shared_ptr<sdk::client::Client> client,
                                                 std::string room_id, bool favourite);

boost::asio::awaitable<CoreResult> set_marked_unread(std::shared_ptr<sdk::client::Client> client,
                                                     std::string room_id, bool unread);

// The room's tags as the store holds them, in the order of their names.
Expected<std::vector<records::RoomTag>, rpc::CoreError> room_tags(const sdk::client::Client& client,
                                                                  std::string_view room_id);

// Writes `m.favourite` with the order as given (none: without an order), replacing what the tag
// held; other tags are left alone.
boost::asio::awaitable<CoreResult> set_favourite_order(std::shared_ptr<sdk::client::Client> client,
                                                       std::string room_id,
                                                       std::optional<double> order);

}  // namespace halvorsine::rooms
