/*
 * Turns the account's push rule JSON into a flat list whose order is the evaluation order.
 * push_rules_from_event parses the text and hands its content to push_rules_from_content, which
 * walks the kinds in table order and lets read_rule accept or drop each entry. Malformed input
 * shortens the list or leaves it empty rather than raising an error.
 */
#include "sdk/push/push_rules.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::push {
namespace {

using nlohmann::json;

// The order of this table becomes the order of the resulting list, so moving a row changes which
// rule wins.
constexpr std::pair<const char*, RuleKind> kKinds[] = {
    {"override", RuleKind::override_rule},
    {"content", RuleKind::content},
    {"room", RuleKind::room},
    {"sender", RuleKind::sender},
    {"underride", RuleKind::underride},
};

std::optional<PushRule> read_rule(RuleKind kind, const json& value) {
  if (!value.is_object())
    return std::nullopt;
  const auto id = value.find("rule_id");
  if (id == value.end() || !id->is_string())
    return std::nullopt;
  PushRule rule;
  rule.kind = kind;
  rule.rule_id = id->get<std::string>();
  if (const auto enabled = value.find("enabled"); enabled != value.end() && enabled->is_boolean())
    rule.enabled = enabled->get<bool>();
  if (const auto pattern = value.find("pattern"); pattern != value.end() && pattern->is_string())
    rule.pattern = pattern->get<std::string>();
  // The pattern is what a content rule tests, so one without it is dropped.
  if (kind == RuleKind::content && rule.pattern.empty())
    return std::nullopt;
  if (const auto conditions = value.find("conditions");
      conditions != value.end() && conditions->is_array())
    rule.conditions = std::make_shared<const json>(*conditions);
  const auto actions = value.find("actions");
  // Falls back to an empty array, so unlike conditions this pointer is never null.
  rule.actions = std::make_shared<const json>(
      actions != value.end() && actions->is_array() ? *actions : json::array());
  return rule;
}

}  // namespace

PushRuleSet push_rules_from_content(const json& content) {
  PushRuleSet set;
  if (!content.is_object())
    return set;
  const auto global = content.find("global");
  if (global == content.end() || !global->is_object())
    return set;
  for (const auto& [name, kind] : kKinds) {
    const auto list = global->find(name);
    if (list == global->end() || !list->is_array())
      continue;
    for (const auto& value : *list) {
      if (auto rule = read_rule(kind, value))
        set.rules.push_back(std::move(*rule));
    }
  }
  return set;
}

PushRuleSet push_rules_from_event(std::string_view event_json) {
  // With exceptions off, broken JSON yields a discarded value, which is not an object.
  const auto event = json::parse(event_json, nullptr, false);
  if (!event.is_object())
    return {};
  const auto content = event.find("content");
  return content == event.end() ? PushRuleSet{} : push_rules_from_content(*content);
}

}  // namespace halvorsine::sdk::push
