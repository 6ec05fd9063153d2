#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// One device taking part in a room's call.
struct CallMember {
  std::string user_id{};
  std::string device_id{};
  // The participant's identity on the media server: user id, a colon, device id.
  std::string identity{};
  // The media server service the participant uses.
  std::optional<std::string> service_url{};
  // The call intent the participant's membership declares.
  std::optional<std::string> intent{};
  // When the participant's membership was created.
  std::uint64_t joined_at = 0;
  bool is_own_device = false;
  // The participant's call-membership state event.
  std::optional<std::string> membership_event_id{};
  std::optional<std::string> display_name{};
  std::optional<std::string> avatar_url{};
};

void write_json(JsonWriter& writer, const CallMember& member);

}  // namespace halvorsine::records
