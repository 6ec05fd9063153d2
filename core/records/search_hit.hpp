#pragma once

#include <cstdint>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One message found by a message search.
struct SearchHit {
  std::string room_id{};
  std::string event_id{};
  std::string sender{};
  std::string body{};
  std::uint64_t timestamp = 0;
};

void write_json(JsonWriter& writer, const SearchHit& hit);

}  // namespace halvorsine::records
