#pragma once

#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One tag of a room, as in the room's tag account data.
struct RoomTag {
  std::string name{};
  // Absent when the tag carries no order; an order that is not finite is written as null.
  std::optional<double> order{};
};

void write_json(JsonWriter& writer, const RoomTag& tag);

}  // namespace halvorsine::records
