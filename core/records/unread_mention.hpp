#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One unread event that mentions the user.
struct UnreadMention {
  std::string event_id{};
  std::string sender{};
  std::optional<std::string> sender_name{};
  // The event's `origin_server_ts`, 0 when it carries none.
  std::uint64_t timestamp = 0;
};

void write_json(JsonWriter& writer, const UnreadMention& mention);

}  // namespace halvorsine::records
