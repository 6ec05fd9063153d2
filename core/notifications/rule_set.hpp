#pragma once

// Reading one push rule set (the `global` object of `m.push_rules`, kinds as keys).

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace halvorsine::notifications {

// The rule of that kind and id, or null.
const nlohmann::json* find_rule(const nlohmann::json& rules, std::string_view kind,
                                std::string_view rule_id);

// The rule's `enabled` flag (true when it has none).
bool rule_enabled(const nlohmann::json& rule);

// Whether the rule's actions hold "notify".
bool rule_notifies(const nlohmann::json& rule);

// Whether the rule has an `event_match` condition on `room_id` with exactly this room.
bool rule_names_room(const nlohmann::json& rule, std::string_view room_id);

// The tweaks the core writes: the sound "default", and a highlight (no `value`: on).
nlohmann::json sound_tweak();
nlohmann::json highlight_tweak();

// The SDK's text for a rule a change needs and the rule set lacks.
std::string rule_not_found(std::string_view rule_id);

}  // namespace halvorsine::notifications
