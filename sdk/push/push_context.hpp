#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace halvorsine::sdk::push {

// What the push rules may ask about the room an event arrived in and about the user.
struct PushContext {
  std::string room_id;
  std::string own_user_id;
  // The user's display name in the room; none (or empty) matches no `contains_display_name`.
  std::optional<std::string> own_display_name;
  std::uint64_t joined_member_count = 0;
  // The content of the room's `m.room.power_levels`, for `sender_notification_permission`;
  // without it that condition never holds.
  std::shared_ptr<const nlohmann::json> power_levels;
};

}  // namespace halvorsine::sdk::push
