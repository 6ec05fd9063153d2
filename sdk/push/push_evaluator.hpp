#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "sdk/push/push_actions.hpp"
#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"

namespace halvorsine::sdk::push {

// The actions of the first enabled rule that matches the event, in evaluation order; none when
// no rule matches (the event then neither notifies nor highlights). Conditions of a kind this
// evaluator does not know never match, so a rule that carries one never applies.
std::optional<PushActions> evaluate_push_rules(const PushRuleSet& rules, const PushContext& context,
                                               const nlohmann::json& event);

// The value at a dotted key of the event ("content.body"); a `\.` in the key is a literal dot
// and `\\` a literal backslash. Null when the path does not resolve.
const nlohmann::json* event_property(const nlohmann::json& event, std::string_view dotted_key);

// Whether `text` matches the glob `pattern` (`*` any run, `?` one character), ignoring ASCII
// case. With `words`, the pattern only has to match a run of whole words inside the text.
bool glob_matches(std::string_view pattern, std::string_view text, bool words);

}  // namespace halvorsine::sdk::push
