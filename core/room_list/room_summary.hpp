#pragma once

#include "core/records/room_summary.hpp"
#include "core/room_list/room_list_extras.hpp"
#include "sdk/room_list/room_list_item.hpp"

namespace halvorsine::room_list {

// The room's entry of the room list, from what the room list knows of it and, when the room list
// worked them out, the room's extras. Never fails; reads nothing but its inputs.
records::RoomSummary room_summary(const sdk::room_list::RoomListItem& room,
                                  const RoomListExtras* extras);

// The user muted the room.
bool room_is_muted(const sdk::room_list::RoomListItem& room);

}  // namespace halvorsine::room_list
