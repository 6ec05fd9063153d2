#pragma once

#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// A new message that should be notified.
struct Notification {
  std::string room_id{};
  std::optional<std::string> room_name{};
  std::string event_id{};
  std::string sender{};
  std::optional<std::string> sender_name{};
  // The text to show.
  std::string body{};
  bool spoiler = false;
  // The message highlights the user.
  bool highlight = false;
  bool sound = false;
  bool is_direct = false;
};

void write_json(JsonWriter& writer, const Notification& notification);

}  // namespace halvorsine::records
