/*
 * Derives a room's notification mode from the push rules and turns a wanted mode into rule
 * changes. Reading and setting both get their rules from rules_for_room(), which rejects a
 * malformed room id before anything is read. Setting computes its changes from that one copy,
 * sends them in order, adds the mention rules for a mentions-only room and then refreshes the
 * settings. The functions that compute modes and changes work on JSON alone and send nothing.
 */
#include "core/notifications/room_mode.hpp"

#include <nlohmann/json.hpp>

#include "core/client/identifiers.hpp"
#include "core/notifications/notification_settings.hpp"
#include "core/notifications/push_rule_requests.hpp"
#include "core/notifications/rule_set.hpp"
#include "core/rpc/error_conversion.hpp"

namespace halvorsine::notifications {

using nlohmann::json;
using records::NotificationMode;

namespace {

// Answers a reference into `rules`, or to a static empty array when the kind is missing or is not
// a list, so callers can loop without a check. The reference must not outlive `rules`.
const json& rules_of_kind(const json& rules, const char* kind) {
  static const json kNone = json::array();
  const auto list = rules.find(kind);
  return list != rules.end() && list->is_array() ? *list : kNone;
}

json room_match(const std::string& room_id) {
  return {{"kind", "event_match"}, {"key", "room_id"}, {"pattern", room_id}};
}

// All and mentions differ only in the actions of the room rule. Mute is an override instead,
// because override rules are evaluated before room rules.
RuleChange new_room_rule(const std::string& room_id, NotificationMode mode) {
  switch (mode) {
    case NotificationMode::kAll:
      return {RuleChange::Type::insert,
              "room",
              room_id,
              {{"actions", json::array({"notify", sound_tweak()})}}};
    case NotificationMode::kMentions:
      return {RuleChange::Type::insert, "room", room_id, {{"actions", json::array()}}};
    case NotificationMode::kMute:
      break;
  }
  // A room rule applies to the room its id names, but an override needs an explicit condition;
  // without one it would silence all rooms.
  return {RuleChange::Type::insert,
          "override",
          room_id,
          {{"conditions", json::array({room_match(room_id)})}, {"actions", json::array()}}};
}

}  // namespace

std::optional<NotificationMode> room_mode(const json& rules, const std::string& room_id) {
  // Overrides are looked at first: a silent one mutes the room even when its room rule notifies.
  for (const auto& rule : rules_of_kind(rules, "override")) {
    if (rule.is_object() && rule_enabled(rule) && rule_names_room(rule, room_id) &&
        !rule_notifies(rule))
      return NotificationMode::kMute;
  }
  if (const json* rule = find_rule(rules, "room", room_id))
    return rule_notifies(*rule) ? NotificationMode::kAll : NotificationMode::kMentions;
  return std::nullopt;
}

std::vector<RuleChange> room_rule_deletions(const json& rules, const std::string& room_id,
                                            const RuleChange* kept) {
  std::vector<RuleChange> deletions;
  const auto add = [&](const char* kind, const json& rule) {
    const std::string id = rule.value("rule_id", "");
    // Skips the rule that is about to be written under this kind and id, since deleting it
    // afterwards would undo the write.
    if (kept && kept->kind == kind && kept->rule_id == id)
      return;
    deletions.push_back({RuleChange::Type::remove, kind, id});
  };
  for (const char* kind : {"override", "room", "underride"}) {
    for (const auto& rule : rules_of_kind(rules, kind)) {
      if (!rule.is_object())
        continue;
      const bool named = rule.value("rule_id", "") == room_id;
      const bool matches = rule_names_room(rule, room_id);
      // Overrides count by id or by condition: `!r:hs.mentions.at_room` is not named `!r:hs` but
      // is caught by its condition. Room rules have only their id to go by, and underride rules
      // only their condition.
      if ((std::string_view(kind) == "override" && (named || matches)) ||
          (std::string_view(kind) == "room" && named) ||
          (std::string_view(kind) == "underride" && matches))
        add(kind, rule);
    }
  }
  return deletions;
}

std::vector<RuleChange> room_mode_changes(const json& rules, const std::string& room_id,
                                          NotificationMode mode) {
  if (room_mode(rules, room_id) == mode)
    return {};
  std::vector<RuleChange> changes;
  // The new rule goes first, so if a later deletion fails the new rule is already in place.
  changes.push_back(new_room_rule(room_id, mode));
  // The pointer into `changes` holds only until the vector grows, so the deletions are collected
  // separately and appended after the call has returned.
  auto deletions = room_rule_deletions(rules, room_id, &changes.front());
  changes.insert(changes.end(), std::make_move_iterator(deletions.begin()),
                 std::make_move_iterator(deletions.end()));
  return changes;
}

std::vector<RuleChange> mention_rules_for_room(const std::string& room_id,
                                               const std::string& own_user_id) {
  // The backslash escapes the dot inside the property name `m.mentions`, which would otherwise be
  // read as a step into a nested object.
  const json seconds[] = {
      {{"kind", "contains_display_name"}},
      {{"kind", "event_property_contains"},
       {"key", "content.m\\.mentions.user_ids"},
       {"value", own_user_id}},
      {{"kind", "event_property_is"}, {"key", "content.m\\.mentions.room"}, {"value", true}},
  };
  const char* suffixes[] = {"displayname", "user_ids", "at_room"};
  std::vector<RuleChange> rules;
  // seconds[i] and suffixes[i] belong together, so both lists must keep the same order and length.
  // For `!r:hs` and i = 1 the rule id is `!r:hs.mentions.user_ids`.
  for (std::size_t i = 0; i < 3; ++i) {
    json body = {{"conditions", json::array({room_match(room_id), seconds[i]})},
                 {"actions", json::array({"notify", highlight_tweak()})}};
    rules.push_back({RuleChange::Type::insert, "override", room_id + ".mentions." + suffixes[i],
                     std::move(body)});
  }
  return rules;
}

namespace {

// The rule set, once the room id has been found well-formed (the room need not be known).
boost::asio::awaitable<Expected<json, rpc::CoreError>> rules_for_room(
    std::shared_ptr<client::ClientState> state, const std::string& room_id) {
  if (auto parsed = client::parse_room_id(room_id); !parsed)
    co_return unexpected(std::move(parsed.error()));
  co_return co_await read_rules(std::move(state));
}

}  // namespace

boost::asio::awaitable<Expected<std::optional<NotificationMode>, rpc::CoreError>>
read_room_notification_mode(std::shared_ptr<client::ClientState> state, std::string room_id) {
  // rules_for_room() takes the id by reference, which holds because this coroutine's frame keeps
  // `room_id` alive while it waits.
  const auto rules = co_await rules_for_room(std::move(state), room_id);
  if (!rules)
    co_return unexpected(rules.error());
  co_return room_mode(*rules, room_id);
}

boost::asio::awaitable<Expected<Unit, rpc::CoreError>> set_room_notification_mode(
    std::shared_ptr<client::ClientState> state, std::string room_id,
    std::optional<NotificationMode> mode) {
  const auto read = co_await rules_for_room(state, room_id);
  if (!read)
    co_return unexpected(read.error());
  const json& rules = *read;
  // Without a mode there is no rule to keep, so the room's own room rule is deleted along with the
  // others.
  auto changes =
      mode ? room_mode_changes(rules, room_id, *mode) : room_rule_deletions(rules, room_id);
  if (auto done = co_await send_rule_changes(state->client->api(), std::move(changes)); !done)
    co_return done;
  // These rules follow the deletions on purpose: earlier mention rules match the room and are
  // among those deletions, so writing first would lose the new ones. They are also put when the
  // mode was mentions already and `changes` was empty; the fixed ids make that a replacement, not
  // a duplicate.
  if (mode == NotificationMode::kMentions) {
    const auto user_id = client::own_user_id(*state);
    if (!user_id)
      co_return unexpected(rpc::CoreError::not_signed_in());
    for (auto& rule : mention_rules_for_room(room_id, *user_id)) {
      auto sent = co_await put_push_rule(state->client->api(), rule.kind, rule.rule_id,
                                         std::move(rule.body));
      if (!sent)
        co_return unexpected(rpc::core_error_from_http(sent.error()));
    }
  }
  co_return co_await refresh_notification_settings(std::move(state));
}

}  // namespace halvorsine::notifications
