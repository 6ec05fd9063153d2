#pragma once

#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One custom room-list section.
struct RoomSection {
  // The section's identifier, also the room tag that puts a room into it.
  std::string tag{};
  std::string name{};
  // The space the section belongs to, or "home-space".
  std::string space_id{};
  // The section stands above "chats" in the section order.
  bool above_rooms = false;
};

void write_json(JsonWriter& writer, const RoomSection& section);

}  // namespace halvorsine::records
