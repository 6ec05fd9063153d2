#pragma once

#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// A state event arrived for a room.
struct StateChange {
  std::string room_id{};
  std::string event_type{};
  // Often the empty string.
  std::string state_key{};
};

void write_json(JsonWriter& writer, const StateChange& change);

}  // namespace halvorsine::records
