#pragma once

#include <string_view>

#include "core/records/room_details.hpp"
#include "sdk/room_actions/power_levels.hpp"

namespace halvorsine::rooms {

// What the user may do in a room under its power levels: inviting, kicking and banning by the
// levels of those actions; redacting others' events needs both the level for sending
// `m.room.redaction` and `redact`; the other permissions are the levels for sending their state
// events. Unlimited power may do everything.
records::RoomPermissions room_permissions(const sdk::room_actions::PowerLevels& levels,
                                          std::string_view user_id);

}  // namespace halvorsine::rooms
