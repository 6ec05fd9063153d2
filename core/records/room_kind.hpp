#pragma once

#include <array>
#include <string_view>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"

namespace halvorsine::records {

// The category of rooms that a room list shows.
enum class RoomKind { kAll, kPeople, kGroups, kUnread, kFavourites, kInvites };

// The wire names, indexed by the enumeration's values in declaration order.
inline constexpr std::array<std::string_view, 6> kRoomKindNames = {
    "all", "people", "groups", "unread", "favourites", "invites"};

template <>
struct EnumShape<RoomKind> {
  static constexpr const auto& kNames = kRoomKindNames;
};

// Reads the name, or an object whose single key is the name and whose value is null.
ReadResult<RoomKind> decode_room_kind(JsonValue value);

}  // namespace halvorsine::records
