#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace halvorsine::sdk::push {

// The kinds of push rule, in the order the rules are tried.
enum class RuleKind { override_rule, content, room, sender, underride };

// One push rule of the account's `m.push_rules`. `conditions` and `actions` are kept as the
// server wrote them; the evaluator reads them.
struct PushRule {
  RuleKind kind = RuleKind::override_rule;
  std::string rule_id;
  bool enabled = true;
  std::string pattern;                               // content rules only
  std::shared_ptr<const nlohmann::json> conditions;  // an array; null when the rule has none
  std::shared_ptr<const nlohmann::json> actions;     // an array
};

// The account's push rules, in evaluation order (override, content, room, sender, underride;
// within a kind, as the server listed them).
struct PushRuleSet {
  std::vector<PushRule> rules;
  bool empty() const { return rules.empty(); }
};

// Reads the content of the `m.push_rules` account data (its `global` rule set). Rules of the
// wrong shape are skipped; anything that is not such a content gives an empty set.
PushRuleSet push_rules_from_content(const nlohmann::json& content);

// The same from the whole account-data event's JSON text.
PushRuleSet push_rules_from_event(std::string_view event_json);

}  // namespace halvorsine::sdk::push
