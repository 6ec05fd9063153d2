#pragma once

#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// The room a room alias points to.
struct ResolvedAlias {
  std::string room_id{};
  // The server names the directory gave for joining through.
  std::vector<std::string> servers{};
};

void write_json(JsonWriter& writer, const ResolvedAlias& alias);

}  // namespace halvorsine::records
