/*
 * Decides what the push rules ask for one event. `evaluate_push_rules` walks the rules in their
 * stored order, `rule_matches` tests each according to its kind, and the first match is turned
 * into `PushActions` by `actions_of`. Conditions read the event through `event_property`, which
 * follows a dotted path, and compare text with `glob_matches`. What the event itself does not say,
 * such as the member count or the power levels, comes from the `PushContext`. Missing or mistyped
 * event properties generally make a condition fail.
 */
#include "sdk/push/push_evaluator.hpp"

#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halvorsine::sdk::push {
namespace {

using nlohmann::json;

// `std::tolower` is undefined for negative values other than EOF, which a plain `char` may hold,
// hence the cast to unsigned first.
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool glob_at(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one back-tracking point for the latest `*`.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Lets the latest `*` take one more character and tries again behind it. With `a*c` on
      // `abcc`, the star first takes nothing, then `b`; the `c` at 2 fits but leaves text over, so
      // the star takes `bc` and the last `c` ends the match.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  // The text is used up, so only stars, which can stand for nothing, may remain: `ab*` matches
  // `ab`.
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters. Counting them as word characters keeps
// a boundary from falling inside such a character.
bool is_word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || u >= 0x80;
}

// The view points into `event` and is valid only as long as the event is. A missing property and
// one that is not a string both give an empty view.
std::string_view string_at(const json& event, std::string_view key) {
  const json* value = event_property(event, key);
  return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>())
                                     : std::string_view();
}

bool member_count_matches(std::string_view is, std::uint64_t count) {
  std::string_view op = "==";
  // The two-character operators must come first: otherwise `<=3` would be taken as `<` followed by
  // `=3`, which is not a number. A bare `2` keeps the default and means exactly two.
  for (std::string_view candidate : {"==", "<=", ">=", "<", ">"}) {
    if (is.starts_with(candidate)) {
      op = candidate;
      is.remove_prefix(candidate.size());
      break;
    }
  }
  std::uint64_t wanted = 0;
  // The number must fill the rest of the string: an empty rest, trailing characters or an
  // overflowing value make the condition fail.
  const auto [end, failure] = std::from_chars(is.data(), is.data() + is.size(), wanted);
  if (failure != std::errc() || end != is.data() + is.size())
    return false;
  if (op == "==")
    return count == wanted;
  if (op == "<=")
    return count <= wanted;
  if (op == ">=")
    return count >= wanted;
  if (op == "<")
    return count < wanted;
  return count > wanted;
}

// The user's own entry comes first, then `users_default`, then 0. A level that is not an integer
// is treated as missing.
std::int64_t power_level_of(const json& levels, std::string_view user_id) {
  if (const auto users = levels.find("users"); users != levels.end() && users->is_object()) {
    if (const auto level = users->find(user_id);
        level != users->end() && level->is_number_integer())
      return level->get<std::int64_t>();
  }
  if (const auto fallback = levels.find("users_default");
      fallback != levels.end() && fallback->is_number_integer())
    return fallback->get<std::int64_t>();
  return 0;
}

bool sender_may_notify(const PushContext& context, const json& event, std::string_view key) {
  if (!context.power_levels || !context.power_levels->is_object())
    return false;
  const json& levels = *context.power_levels;
  // Applies when the power levels name no integer level for `key`; a sender at exactly the needed
  // level may notify.
  std::int64_t needed = 50;
  if (const auto notifications = levels.find("notifications");
      notifications != levels.end() && notifications->is_object()) {
    if (const auto level = notifications->find(key);
        level != notifications->end() && level->is_number_integer())
      needed = level->get<std::int64_t>();
  }
  return power_level_of(levels, string_at(event, "sender")) >= needed;
}

bool condition_holds(const json& condition, const PushContext& context, const json& event) {
  if (!condition.is_object())
    return false;
  const std::string kind = condition.value("kind", "");
  const std::string key = condition.value("key", "");
  if (kind == "event_match") {
    const auto pattern = condition.find("pattern");
    if (pattern == condition.end() || !pattern->is_string())
      return false;
    const json* value = event_property(event, key);
    // Events of a sync response carry no `room_id`: the room they came in is the context's.
    if (!value && key == "room_id")
      return glob_matches(pattern->get_ref<const std::string&>(), context.room_id, false);
    if (!value || !value->is_string())
      return false;
    // Only the body is searched for the pattern as whole words; for other keys the pattern must
    // cover the entire value.
    return glob_matches(pattern->get_ref<const std::string&>(),
                        value->get_ref<const std::string&>(), key == "content.body");
  }
  if (kind == "event_property_is") {
    const json* value = event_property(event, key);
    const auto wanted = condition.find("value");
    // Compares JSON values with their types, so the string `"true"` does not equal `true`. Arrays
    // and objects never match.
    return value && wanted != condition.end() && !value->is_structured() && *value == *wanted;
  }
  if (kind == "event_property_contains") {
    const json* value = event_property(event, key);
    const auto wanted = condition.find("value");
    if (!value || !value->is_array() || wanted == condition.end())
      return false;
    for (const auto& element : *value)
      if (!element.is_structured() && element == *wanted)
        return true;
    return false;
  }
  if (kind == "contains_display_name") {
    if (!context.own_display_name || context.own_display_name->empty())
      return false;
    return glob_matches(*context.own_display_name, string_at(event, "content.body"), true);
  }
  if (kind == "room_member_count") {
    const auto is = condition.find("is");
    return is != condition.end() && is->is_string() &&
           member_count_matches(is->get_ref<const std::string&>(), context.joined_member_count);
  }
  if (kind == "sender_notification_permission")
    return sender_may_notify(context, event, key);
  // An unknown kind fails, and with it the whole rule, so a rule this code does not fully
  // understand has no effect.
  return false;
}

bool rule_matches(const PushRule& rule, const PushContext& context, const json& event) {
  switch (rule.kind) {
    case RuleKind::content:
      return glob_matches(rule.pattern, string_at(event, "content.body"), true);
    case RuleKind::room:
      // Compared with the context's room, so it works for events without a `room_id`.
      return rule.rule_id == context.room_id;
    case RuleKind::sender:
      return rule.rule_id == string_at(event, "sender");
    case RuleKind::override_rule:
    case RuleKind::underride:
      break;
  }
  // Override and underride rules need each condition to hold; with no list, or an empty one, they
  // match any event.
  if (!rule.conditions)
    return true;
  for (const auto& condition : *rule.conditions)
    if (!condition_holds(condition, context, event))
      return false;
  return true;
}

bool is_legacy_mention_rule(std::string_view rule_id) {
  return rule_id == ".m.rule.contains_display_name" || rule_id == ".m.rule.contains_user_name" ||
         rule_id == ".m.rule.roomnotif";
}

PushActions actions_of(const json& actions) {
  PushActions result;
  for (const auto& action : actions) {
    if (action.is_string()) {
      const auto& name = action.get_ref<const std::string&>();
      // Once set, `notify` stays set, whereas a later highlight or sound tweak replaces an earlier
      // one. Other strings are ignored, so a list without these two names leaves `notify` false.
      result.notify = result.notify || name == "notify" || name == "coalesce";
      continue;
    }
    if (!action.is_object())
      continue;
    const std::string tweak = action.value("set_tweak", "");
    const auto value = action.find("value");
    if (tweak == "highlight") {
      // A highlight tweak without a value means true.
      result.highlight = value == action.end() || (value->is_boolean() && value->get<bool>());
    } else if (tweak == "sound" && value != action.end() && value->is_string()) {
      result.sound = value->get<std::string>();
    }
  }
  return result;
}

}  // namespace

// Returns a pointer into `event`, or null when a step finds no such member or meets something
// other than an object. The key `content.m\.mentions.user_ids` leads through `content` and
// `m.mentions` to `user_ids`.
const json* event_property(const json& event, std::string_view dotted_key) {
  const json* current = &event;
  std::string segment;
  // Goes down one level by the collected name and empties `segment` for the next one.
  const auto step = [&]() -> bool {
    if (!current->is_object())
      return false;
    const auto found = current->find(segment);
    if (found == current->end())
      return false;
    current = &*found;
    segment.clear();
    return true;
  };
  for (std::size_t i = 0; i < dotted_key.size(); ++i) {
    const char c = dotted_key[i];
    // An escaped dot or backslash joins the name as an ordinary character; a backslash before
    // anything else is kept as it is.
    if (c == '\\' && i + 1 < dotted_key.size() &&
        (dotted_key[i + 1] == '.' || dotted_key[i + 1] == '\\')) {
      segment.push_back(dotted_key[++i]);
    } else if (c == '.') {
      if (!step())
        return nullptr;
    } else {
      segment.push_back(c);
    }
  }
  // No dot follows the last name, so its step is taken here.
  return step() ? current : nullptr;
}

bool glob_matches(std::string_view pattern, std::string_view text, bool words) {
  if (!words)
    return glob_at(pattern, text);
  // A boundary is either end of the text, or a place where at least one neighbour is not a word
  // character. In `ping ada` the name starts at boundary 5 and ends at 8, while in `xAda` position
  // 1 lies between two word characters.
  const auto at_boundary = [&](std::size_t i) {
    return i == 0 || i >= text.size() || !is_word_char(text[i - 1]) || !is_word_char(text[i]);
  };
  // Without `*` a match is as long as the pattern: only that end needs trying.
  const bool fixed_length = pattern.find('*') == std::string_view::npos;
  // Try every word boundary as the beginning and every later one as the end of the match.
  for (std::size_t begin = 0; begin <= text.size(); ++begin) {
    if (!at_boundary(begin))
      continue;
    // Tests `end` before lowering it, so the body sees the values from `text.size()` down to
    // `begin` and the unsigned counter never wraps inside the loop.
    for (std::size_t end = text.size() + 1; end-- > begin;) {
      if (fixed_length && end != begin + pattern.size())
        continue;
      if (!at_boundary(end))
        continue;
      if (glob_at(pattern, text.substr(begin, end - begin))) {
        const std::string_view match = text.substr(begin, end - begin);
        // A stretch of no characters does not count as a find unless the pattern is empty too: `*`
        // finds nothing in an empty body.
        if (!match.empty() || pattern.empty())
          return true;
      }
    }
  }
  return false;
}

std::optional<PushActions> evaluate_push_rules(const PushRuleSet& rules, const PushContext& context,
                                               const json& event) {
  // An event that says whom it mentions (`m.mentions`) is judged by the intentional-mention
  // rules only: the older rules that guess mentions from the body stand aside.
  const bool states_mentions = event_property(event, "content.m\\.mentions") != nullptr;
  // The order of `rules.rules` is the order of precedence. A match with empty actions still ends
  // the search and returns a result with nothing set, while an empty optional means that no rule
  // matched.
  for (const auto& rule : rules.rules) {
    if (states_mentions && is_legacy_mention_rule(rule.rule_id))
      continue;
    if (rule.enabled && rule_matches(rule, context, event))
      return actions_of(*rule.actions);
  }
  return std::nullopt;
}

}  // namespace halvorsine::sdk::push
