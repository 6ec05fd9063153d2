#include "sdk/push/notification_mode.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::push {
namespace {

bool notifies(const nlohmann::json& actions) {
  for (const auto& action : actions)
    if (action.is_string() && (action == "notify" || action == "coalesce"))
      return true;
  return false;
}

}  // namespace

std::optional<RoomNotificationMode> room_notification_mode(const PushRuleSet& rules,
                                                           std::string_view room_id) {
  for (const auto& rule : rules.rules) {
    if (rule.kind == RuleKind::override_rule && rule.enabled && rule.rule_id == room_id &&
        !notifies(*rule.actions))
      return RoomNotificationMode::mute;
  }
  for (const auto& rule : rules.rules) {
    if (rule.kind == RuleKind::room && rule.enabled && rule.rule_id == room_id)
      return notifies(*rule.actions) ? RoomNotificationMode::all_messages
                                     : RoomNotificationMode::mentions_and_keywords;
  }
  return std::nullopt;
}

}  // namespace halvorsine::sdk::push
