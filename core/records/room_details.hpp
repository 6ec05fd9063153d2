#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"

namespace halvorsine::records {

// What the signed-in user's power level allows in a room.
struct RoomPermissions {
  bool invite = false;
  bool kick = false;
  bool ban = false;
  bool redact_others = false;
  bool change_name = false;
  bool change_topic = false;
  bool change_avatar = false;
  bool change_permissions = false;
  bool pin = false;
  bool manage_widgets = false;
};

// The details shown in a room's header and side panel.
struct RoomDetails {
  std::string id{};
  std::optional<std::string> name{};
  std::optional<std::string> topic{};
  std::optional<std::string> avatar_url{};
  std::optional<std::string> canonical_alias{};
  bool is_encrypted = false;
  bool is_public = false;
  bool is_direct = false;
  bool is_space = false;
  bool is_favourite = false;
  std::uint64_t member_count = 0;
  // In the order of the room's pinned-events state.
  std::vector<std::string> pinned_event_ids{};
  std::optional<std::int64_t> own_power_level{};
  RoomPermissions permissions{};
};

void write_json(JsonWriter& writer, const RoomPermissions& permissions);
void write_json(JsonWriter& writer, const RoomDetails& details);

}  // namespace halvorsine::records
