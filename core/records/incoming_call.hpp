#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// A call notification addressed to the user.
struct IncomingCall {
  std::string room_id{};
  std::optional<std::string> room_name{};
  // The notification event.
  std::string event_id{};
  std::string sender{};
  std::optional<std::string> sender_name{};
  // The notification asks to ring; false for a plain notification.
  bool ring = false;
  std::optional<std::string> intent{};
  // When the notification stops being valid.
  std::uint64_t expires_at = 0;
};

void write_json(JsonWriter& writer, const IncomingCall& call);

}  // namespace halvorsine::records
