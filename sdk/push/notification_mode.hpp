#pragma once

#include <optional>
#include <string_view>

#include "sdk/push/push_rules.hpp"

namespace halvorsine::sdk::push {

// The notification mode the user set for one room with the push rules.
enum class RoomNotificationMode { all_messages, mentions_and_keywords, mute };

// The mode the rules give `room_id`: the first enabled override rule that matches the room's id
// (`event_match` on `room_id`) and does not notify mutes it; otherwise the room rule named
// after the room, enabled or not, notifies on every message when its actions notify, else only
// on mentions and keywords. None when the user set no mode (the account's defaults
// apply).
std::optional<RoomNotificationMode> room_notification_mode(const PushRuleSet& rules,
                                                           std::string_view room_id);

}  // namespace halvorsine::sdk::push
