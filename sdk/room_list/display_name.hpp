#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/rooms/room_info.hpp"

namespace halvorsine::sdk::room_list {

// The room's name as the Matrix naming rules give it: its name, else its canonical alias, else
// the names of its heroes ("Anna", "Anna and Ben", "Anna, Ben and 3 others"), "Empty Room"
// when nobody else is in it, and "Empty Room (was …)" when those who were have left. None when
// the store knows neither a name nor the members yet.
std::optional<std::string> room_display_name(const rooms::RoomInfo& info,
                                             std::string_view own_user_id);

}  // namespace halvorsine::sdk::room_list
