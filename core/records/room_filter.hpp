#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/records/json_value.hpp"
#include "core/records/read_result.hpp"
#include "core/records/record_shape.hpp"
#include "core/records/room_kind.hpp"

namespace halvorsine::records {

// Which rooms a running room-list subscription shows; the default shows every room.
struct RoomFilter {
  RoomKind kind = RoomKind::kAll;
  // Only the rooms of this space.
  std::optional<std::string> space_id;
  // Only the rooms that match this search text.
  std::optional<std::string> query;

  friend bool operator==(const RoomFilter&, const RoomFilter&) = default;
};

template <>
struct RecordShape<RoomFilter> {
  static constexpr std::string_view kName = "RoomFilter";
  static constexpr auto kMembers =
      std::make_tuple(defaulted_member("kind", &RoomFilter::kind),
                      defaulted_member("spaceId", &RoomFilter::space_id),
                      defaulted_member("query", &RoomFilter::query));
};

ReadResult<RoomFilter> decode_room_filter(JsonValue value);

}  // namespace halvorsine::records
