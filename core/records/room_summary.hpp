#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/json_writer.hpp"
#include "core/records/notification_mode.hpp"

namespace halvorsine::records {

// One entry of the live room list.
struct RoomSummary {
  std::string id{};
  std::optional<std::string> name{};
  std::optional<std::string> avatar_url{};
  bool is_direct = false;
  // Invited and not joined.
  bool is_invite = false;
  bool is_favourite = false;
  std::uint64_t unread_messages = 0;
  std::uint64_t unread_mentions = 0;
  std::uint64_t unread_notifications = 0;
  bool marked_unread = false;
  bool is_voice = false;
  bool is_low_priority = false;
  // Replaced by another room.
  bool is_tombstoned = false;
  bool is_encrypted = false;
  // For a direct chat, the other user's id.
  std::optional<std::string> dm_user_id{};
  std::optional<std::string> topic{};
  std::optional<std::string> canonical_alias{};
  // The number of joined members.
  std::uint64_t member_count = 0;
  // The mode the user set for the room; absent when the user set none.
  std::optional<NotificationMode> notification_mode{};
  // The user ids of the participants of the room's call.
  std::vector<std::string> call_participants{};
  std::optional<std::uint64_t> last_activity{};
  bool is_space = false;
  bool is_knocked = false;
  // For a direct chat, the other user's display name and avatar.
  std::optional<std::string> dm_user_name{};
  std::optional<std::string> dm_user_avatar{};
};

void write_json(JsonWriter& writer, const RoomSummary& summary);

}  // namespace halvorsine::records
