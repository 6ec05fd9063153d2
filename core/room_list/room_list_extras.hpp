#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/room_list/room_list_item.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_list {

// What the room list works out for one room beyond the room's info: the other person of a
// direct chat, the unread counts and the last activity (from what the store counted when the
// room's events were stored).
struct RoomListExtras {
  // The counts below are valid; otherwise the room's own counts stand.
  bool counts_set = false;
  std::uint64_t notification_count = 0;
  std::uint64_t mention_count = 0;
  std::optional<std::uint64_t> latest_activity;  // ms since the Unix epoch
  std::optional<std::string> dm_user_id;
  std::optional<std::string> dm_user_name;
  std::optional<std::string> dm_user_avatar;
};

// The extras of one room, from local data only (blocking). Never fails: what cannot be read
// stays at its initial value.
RoomListExtras room_list_extras(sdk::rooms::RoomStore& store,
                                const sdk::room_list::RoomListItem& room,
                                const std::string& own_user_id);

// The extras of `rooms`, by room id: at most 16 computed at a time on the blocking pool, started
// in list order. A room listed twice is computed twice; one result remains.
boost::asio::awaitable<std::map<std::string, RoomListExtras>> room_list_extras_batch(
    std::shared_ptr<sdk::rooms::RoomStore> store, std::vector<sdk::room_list::RoomListItem> rooms,
    std::string own_user_id);

}  // namespace halvorsine::room_list
