#pragma once

#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One user who is typing in a room.
struct TypingUser {
  std::string user_id{};
  std::optional<std::string> display_name{};
};

void write_json(JsonWriter& writer, const TypingUser& user);

}  // namespace halvorsine::records
