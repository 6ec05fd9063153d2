#pragma once

#include "sdk/room_list/room_list_item.hpp"

namespace halvorsine::sdk::room_list {

// The room list's order: the room with the newest cached event first; rooms without one after
// all others; ties by display name, then by room id, so that the order is total.
bool recency_before(const RoomListItem& a, const RoomListItem& b);

}  // namespace halvorsine::sdk::room_list
