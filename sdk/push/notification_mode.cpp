/*
 * Works out from the push rules alone which notification mode a room was given. The override rules
 * are searched to the end before the room rules are looked at, so a muting override wins even
 * where a room rule notifies.
 */
#include "sdk/push/notification_mode.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::push {
namespace {

// Tweaks are objects and do not count: actions that only set a sound do not notify.
bool notifies(const nlohmann::json& actions) {
  for (const auto& action : actions)
    if (action.is_string() && (action == "notify" || action == "coalesce"))
      return true;
  return false;
}

// Whether one of the rule's conditions is `event_match` on `room_id` with exactly this room.
bool names_room(const PushRule& rule, std::string_view room_id) {
  // Without a list of conditions the rule is not tied to this room.
  if (!rule.conditions)
    return false;
  for (const auto& condition : *rule.conditions) {
    if (condition.is_object() && condition.value("kind", "") == "event_match" &&
        condition.value("key", "") == "room_id" && condition.value("pattern", "") == room_id)
      return true;
  }
  return false;
}

}  // namespace

std::optional<RoomNotificationMode> room_notification_mode(const PushRuleSet& rules,
                                                           std::string_view room_id) {
  for (const auto& rule : rules.rules) {
    if (rule.kind == RuleKind::override_rule && rule.enabled && names_room(rule, room_id) &&
        !notifies(*rule.actions))
      return RoomNotificationMode::mute;
  }
  for (const auto& rule : rules.rules) {
    if (rule.kind == RuleKind::room && rule.rule_id == room_id)
      return notifies(*rule.actions) ? RoomNotificationMode::all_messages
                                     : RoomNotificationMode::mentions_and_keywords;
  }
  return std::nullopt;
}

}  // namespace halvorsine::sdk::push
