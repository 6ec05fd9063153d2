#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sdk/push/notification_mode.hpp"
#include "sdk/room_list/client_unread.hpp"
#include "sdk/rooms/membership.hpp"
#include "sdk/rooms/room_counts.hpp"
#include "sdk/rooms/room_info.hpp"

namespace halvorsine::sdk::room_list {

// One room as the room list knows it: the store's info and what the list computes on top of it.
// A snapshot, copied out.
struct RoomListItem {
  rooms::RoomInfo info;
  // The room's name as shown; none while the store knows too little to name the room.
  std::optional<std::string> display_name;
  // Counted by the client from the cached events and the user's read receipts.
  ClientUnread unread;
  // Everything the store counted for the room when its events were stored (`unread` is taken
  // from it); none for a room the store has not counted yet.
  std::optional<rooms::RoomCounts> counts;
  // The mode the user set for the room; none when the account's defaults apply.
  std::optional<push::RoomNotificationMode> notification_mode;
  // The membership of the room that replaced this one, when the client holds that room.
  std::optional<rooms::Membership> successor_membership;

  const std::string& room_id() const { return info.room_id; }
  bool is_direct() const { return !info.direct_targets.empty(); }
  bool is_space() const { return info.room_type == "m.space"; }
  friend bool operator==(const RoomListItem&, const RoomListItem&) = default;
};

}  // namespace halvorsine::sdk::room_list
