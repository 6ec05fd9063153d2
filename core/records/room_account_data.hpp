#pragma once

#include <string>

#include "core/records/json_writer.hpp"
#include "core/records/shared_json.hpp"

namespace halvorsine::records {

// One room's account-data content of the watched type, written as the pair [roomId, content].
struct RoomAccountDataEntry {
  std::string room_id{};
  // Null when the stored event has no content.
  SharedJson content{};
};

void write_json(JsonWriter& writer, const RoomAccountDataEntry& entry);

}  // namespace halvorsine::records
