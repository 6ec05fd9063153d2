#pragma once

// The per-user flags of a room kept in its account data: tags (favourite, low priority and
// others, each with an optional order) and the marked-unread flag.

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <vector>

#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_info.hpp"

namespace halvorsine::sdk::room_actions {

inline constexpr const char* kFavouriteTag = "m.favourite";
inline constexpr const char* kLowPriorityTag = "m.lowpriority";

// Adds or replaces one tag with the given order (none: the tag carries no order).
boost::asio::awaitable<Expected<Unit, Error>> set_room_tag(const client::Client& client,
                                                           const client::Room& room,
                                                           std::string tag,
                                                           std::optional<double> order);

boost::asio::awaitable<Expected<Unit, Error>> remove_room_tag(const client::Client& client,
                                                              const client::Room& room,
                                                              std::string tag);

// Favouring adds `m.favourite` without an order and then drops `m.lowpriority` when the room
// carries it, so that the room is never left with both; un-favouring removes `m.favourite`
// only. The first failing request ends the call.
boost::asio::awaitable<Expected<Unit, Error>> set_favourite(const client::Client& client,
                                                            const client::Room& room,
                                                            bool favourite);

// The room account data `m.marked_unread`.
boost::asio::awaitable<Expected<Unit, Error>> set_marked_unread(const client::Client& client,
                                                                const client::Room& room,
                                                                bool unread);

// The room's tags as the store last received them, by name.
Expected<std::vector<rooms::RoomTag>, Error> room_tags(const client::Client& client,
                                                       const client::Room& room);

}  // namespace halvorsine::sdk::room_actions
