/*
 * Sets a single push rule to a named level by rewriting its action list. set_push_rule_level()
 * reads the rules, enables the rule if it is disabled, computes the new list with
 * actions_at_level(), writes it and refreshes the settings. Tweaks that the level does not concern
 * are carried over from the current list.
 */
#include "core/notifications/rule_level.hpp"

#include <nlohmann/json.hpp>

#include "core/notifications/notification_settings.hpp"
#include "core/notifications/push_rule_requests.hpp"
#include "core/notifications/rule_set.hpp"
#include "core/rpc/error_conversion.hpp"
#include "sdk/push/default_push_rules.hpp"

namespace halvorsine::notifications {

using nlohmann::json;

namespace {

// The object check must come first: plain actions such as "notify" are strings, and value() throws
// on anything but an object.
bool is_tweak(const json& action, const char* name) {
  return action.is_object() && action.value("set_tweak", "") == name;
}

// A highlight tweak that turns highlighting on: without `value`, or with `value` true.
bool is_highlight_on(const json& action) {
  if (!is_tweak(action, "highlight"))
    return false;
  const auto value = action.find("value");
  return value == action.end() || *value == true;
}

bool any_of(const json& actions, bool (*test)(const json&)) {
  for (const auto& action : actions)
    if (test(action))
      return true;
  return false;
}

}  // namespace

// Works on a copy of the current actions. At level `highlight`, `notify` with a switched-off
// highlight becomes `notify`, sound, highlight. A level that is none of the known words is handled
// like silent.
json actions_at_level(const json* current_actions, const std::string& level,
                      bool default_highlights) {
  if (level == "off")
    return json::array();
  json list = current_actions && current_actions->is_array() ? *current_actions : json::array();
  const bool loud = level == "loud" || level == "highlight";
  if (loud) {
    // A sound tweak that is already there stays, so a custom sound such as `ring` is not replaced
    // by the default one.
    if (!any_of(list, [](const json& a) { return is_tweak(a, "sound"); }))
      list.push_back(sound_tweak());
  } else {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const json& a) { return is_tweak(a, "sound"); }),
               list.end());
  }
  if ((default_highlights || level == "highlight") && !any_of(list, is_highlight_on)) {
    // Reached only when no highlight is on, so what is removed here is switched off; leaving it
    // would put two contradictory highlight tweaks in the list.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const json& a) { return is_tweak(a, "highlight"); }),
               list.end());
    list.push_back(highlight_tweak());
  }
  // `notify` is put first and skipped in the copy, so it appears exactly once even if the old list
  // lacked it or had it later.
  json actions = json::array({"notify"});
  for (auto& action : list)
    if (action != "notify")
      actions.push_back(std::move(action));
  return actions;
}

bool default_rule_highlights(const std::optional<std::string>& user_id, const std::string& kind,
                             const std::string& rule_id) {
  if (!user_id)
    return false;
  const json defaults = sdk::push::default_push_rules(*user_id);
  const json* rule = find_rule(defaults, kind, rule_id);
  if (!rule || !rule->contains("actions"))
    return false;
  return any_of((*rule)["actions"], is_highlight_on);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_push_rule_level(
    std::shared_ptr<client::ClientState> state, std::string kind, std::string rule_id,
    std::string level) {
  const auto read = co_await read_rules(state);
  if (!read)
    co_return unexpected(read.error());
  const json& rules = *read;
  const json* rule = find_rule(rules, kind, rule_id);
  const auto& api = state->client->api();
  // This also holds for `off`, which is stored as an enabled rule with an empty action list, not
  // as a disabled rule.
  if (rule && !rule_enabled(*rule)) {
    auto enabled = co_await put_push_rule_enabled(api, kind, rule_id, true);
    if (!enabled)
      co_return unexpected(rpc::core_error_from_http(enabled.error()));
  }
  // A rule missing from the set gives null here, and its actions are still written, leaving the
  // homeserver to accept or refuse them.
  const json* current = rule && rule->contains("actions") ? &(*rule)["actions"] : nullptr;
  auto actions = actions_at_level(
      current, level, default_rule_highlights(client::own_user_id(*state), kind, rule_id));
  auto written = co_await put_push_rule_actions(api, kind, rule_id, std::move(actions));
  if (!written)
    co_return unexpected(rpc::core_error_from_http(written.error()));
  // `state` is given away only here, after the last use of `api`, which was obtained through it.
  co_return co_await refresh_notification_settings(std::move(state));
}

}  // namespace halvorsine::notifications
