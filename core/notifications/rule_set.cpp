/*
 * Looks up one rule in a push rule set and answers questions about it, reading a missing or
 * misshapen member as a default instead of an error. `find_rule` hands out a pointer into the
 * caller's JSON, so that JSON must outlive it and stay unchanged meanwhile.
 */
#include "core/notifications/rule_set.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::notifications {

using nlohmann::json;

const json* find_rule(const json& rules, std::string_view kind, std::string_view rule_id) {
  if (!rules.is_object())
    return nullptr;
  const auto list = rules.find(kind);
  if (list == rules.end() || !list->is_array())
    return nullptr;
  for (const auto& rule : *list) {
    if (rule.is_object() && rule.value("rule_id", "") == rule_id)
      return &rule;
  }
  return nullptr;
}

bool rule_enabled(const json& rule) {
  const auto enabled = rule.find("enabled");
  // A value that is not a boolean counts as enabled: {"enabled": "no"} gives true.
  return enabled == rule.end() || !enabled->is_boolean() || enabled->get<bool>();
}

bool rule_notifies(const json& rule) {
  const auto actions = rule.find("actions");
  if (actions == rule.end() || !actions->is_array())
    return false;
  // Tweaks are objects and compare unequal to the text, so a list of tweaks alone gives false.
  for (const auto& action : *actions)
    if (action == "notify")
      return true;
  return false;
}

bool rule_names_room(const json& rule, std::string_view room_id) {
  const auto conditions = rule.find("conditions");
  if (conditions == rule.end() || !conditions->is_array())
    return false;
  for (const auto& condition : *conditions) {
    // The pattern is compared as plain text, so a glob such as "*" names no room here.
    if (condition.is_object() && condition.value("kind", "") == "event_match" &&
        condition.value("key", "") == "room_id" && condition.value("pattern", "") == room_id)
      return true;
  }
  return false;
}

json sound_tweak() {
  return {{"set_tweak", "sound"}, {"value", "default"}};
}

json highlight_tweak() {
  return {{"set_tweak", "highlight"}};
}

std::string rule_not_found(std::string_view rule_id) {
  return "Rule `" + std::string(rule_id) + "` not found";
}

}  // namespace halvorsine::notifications
