/*
 * Translates between account-wide notification preferences and the push rules that hold them. The
 * plain functions only inspect a JSON rule set or prepare a list of changes from it; they send
 * nothing. The coroutines that write first take one copy of the rule set, prepare or choose their
 * requests from it, send them, and finish with refresh_notification_settings so that later reads
 * see the result. A failed read or send returns its error before that refresh, and writes sent
 * earlier in the same call are not rolled back.
 */
#include "core/notifications/default_prefs.hpp"

#include <nlohmann/json.hpp>

#include "core/notifications/notification_settings.hpp"
#include "core/notifications/notifications_log.hpp"
#include "core/notifications/push_rule_requests.hpp"
#include "core/notifications/rule_set.hpp"
#include "core/notifications/trim_white_space.hpp"
#include "core/rpc/error_conversion.hpp"

// g++ 12 takes the coroutine frame's own operator delete for a mismatch with the frame
// allocator it inlined (a known false positive of -Wmismatched-new-delete with coroutines).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace halvorsine::notifications {

using nlohmann::json;
using records::NotificationMode;

namespace {

// True only when the rule exists, is enabled and has notifying actions. The older rules need the
// last test because an enabled rule without a notifying action announces nothing.
bool legacy_rule_notifies(const json& rules, const char* kind, const char* rule_id) {
  const json* rule = find_rule(rules, kind, rule_id);
  return rule && rule_enabled(*rule) && rule_notifies(*rule);
}

// A missing or non-boolean "default" flag makes the rule count as the user's own, so it can be
// listed and removed as a keyword.
bool is_server_default(const json& rule) {
  const auto flag = rule.find("default");
  return flag != rule.end() && flag->is_boolean() && flag->get<bool>();
}

// A null rule adds nothing, so callers can pass the result of find_rule directly for rules that
// may be absent. The change is added even when the rule already has the wanted state. The id comes
// from the rule itself.
void enable_change(std::vector<RuleChange>& changes, const char* kind, const json* rule,
                   bool enabled) {
  if (rule)
    changes.push_back(
        {RuleChange::Type::enable, kind, rule->value("rule_id", ""), nullptr, enabled});
}

// Runs one prepared write: sends its changes, or answers the preparation's failure.
boost::asio::awaitable<Done> run_write(const client::ClientState& state,
                                       Expected<std::vector<RuleChange>, std::string> prepared) {
  // Preparation fails with plain text, which becomes an sdk error here, so callers handle
  // preparation and sending failures alike.
  if (!prepared)
    co_return unexpected(rpc::CoreError::sdk(prepared.error()));
  co_return co_await send_rule_changes(state.client->api(), std::move(*prepared));
}

}  // namespace

// Encryption and room size are separate choices giving four ids: an encrypted group chat (true,
// false) gives ".m.rule.encrypted", an unencrypted direct chat (false, true) gives
// ".m.rule.room_one_to_one".
std::string default_mode_rule_id(bool encrypted, bool one_to_one) {
  if (one_to_one)
    return encrypted ? ".m.rule.encrypted_room_one_to_one" : ".m.rule.room_one_to_one";
  return encrypted ? ".m.rule.encrypted" : ".m.rule.message";
}

// Polls have no separate rule for encrypted rooms, so only the room class selects the id.
std::string poll_start_rule_id(bool one_to_one) {
  return one_to_one ? ".org.matrix.msc3930.rule.poll_start_one_to_one"
                    : ".org.matrix.msc3930.rule.poll_start";
}

std::string mention_rule_id(records::MentionRule rule) {
  return rule == records::MentionRule::kUser ? ".m.rule.is_user_mention"
                                             : ".m.rule.is_room_mention";
}

NotificationMode default_mode(const json& rules, bool encrypted, bool one_to_one) {
  const json* rule = find_rule(rules, "underride", default_mode_rule_id(encrypted, one_to_one));
  return rule && rule_enabled(*rule) && rule_notifies(*rule) ? NotificationMode::kAll
                                                             : NotificationMode::kMentions;
}

Expected<bool, std::string> mention_rule_enabled(const json& rules, const std::string& rule_id) {
  // When the rule is present, its enabled flag alone decides and the older rules are not
  // consulted, even if they disagree.
  if (const json* rule = find_rule(rules, "override", rule_id))
    return rule_enabled(*rule);
  // Either older rule is enough: with the display-name rule off and the user-name rule notifying,
  // user mentions count as on.
  if (rule_id == ".m.rule.is_user_mention")
    return legacy_rule_notifies(rules, "override", ".m.rule.contains_display_name") ||
           legacy_rule_notifies(rules, "content", ".m.rule.contains_user_name");
  if (rule_id == ".m.rule.is_room_mention")
    return legacy_rule_notifies(rules, "override", ".m.rule.roomnotif");
  return unexpected(rule_not_found(rule_id));
}

std::vector<std::string> notification_keywords(const json& rules) {
  std::vector<std::string> keywords;
  const auto content = rules.find("content");
  if (content == rules.end() || !content->is_array())
    return keywords;
  for (const auto& rule : *content) {
    // Disabled keyword rules are left out, so a keyword switched off elsewhere does not appear
    // here until it is enabled again.
    if (!rule.is_object() || is_server_default(rule) || !rule_enabled(rule))
      continue;
    const auto pattern = rule.find("pattern");
    if (pattern == rule.end() || !pattern->is_string())
      continue;
    const auto& text = pattern->get_ref<const std::string&>();
    // Several rules can share one pattern under different ids. The first occurrence keeps its
    // place: patterns "tea", "milk", "tea" give "tea", "milk".
    if (std::find(keywords.begin(), keywords.end(), text) == keywords.end())
      keywords.push_back(text);
  }
  return keywords;
}

records::NotificationPrefs notification_prefs(const json& rules) {
  records::NotificationPrefs prefs;
  // Only the rules for encrypted rooms are read to represent each class.
  // set_default_notification_mode writes the encrypted and unencrypted rules alike, which keeps
  // the two in step; a difference made by another client does not show here.
  prefs.direct_chats = default_mode(rules, true, true);
  prefs.group_chats = default_mode(rules, true, false);
  const auto user = mention_rule_enabled(rules, ".m.rule.is_user_mention");
  const auto room = mention_rule_enabled(rules, ".m.rule.is_room_mention");
  prefs.user_mentions = !user || *user;
  prefs.room_mentions = !room || *room;
  prefs.keywords = notification_keywords(rules);
  return prefs;
}

Expected<std::vector<RuleChange>, std::string> class_rule_changes(const json& rules,
                                                                  const std::string& rule_id,
                                                                  NotificationMode mode) {
  const json* rule = find_rule(rules, "underride", rule_id);
  if (!rule)
    return unexpected(rule_not_found(rule_id));
  // Every mode other than kAll gives an empty action list: the rule stays enabled and matches, but
  // does not notify. default_mode then reads it back as kMentions.
  json actions =
      mode == NotificationMode::kAll ? json::array({"notify", sound_tweak()}) : json::array();
  std::vector<RuleChange> changes;
  changes.push_back({RuleChange::Type::actions, "underride", rule_id, std::move(actions)});
  // The enable change is added only for a rule that is off. A disabled rule yields two changes,
  // actions then enable; an enabled one yields just the actions.
  if (!rule_enabled(*rule))
    changes.push_back({RuleChange::Type::enable, "underride", rule_id, nullptr, true});
  return changes;
}

Expected<std::vector<RuleChange>, std::string> mention_rule_changes(const json& rules,
                                                                    const std::string& rule_id,
                                                                    bool enabled) {
  // Writing needs the rule itself in the set. The older rules can answer a read on their own, but
  // cannot take its place here.
  const json* rule = find_rule(rules, "override", rule_id);
  if (!rule)
    return unexpected(rule_not_found(rule_id));
  std::vector<RuleChange> changes;
  enable_change(changes, "override", rule, enabled);
  // The older rules follow the same switch, since one left on could still notify for a mention the
  // user turned off. Those missing from the set are skipped, so a user mention gives one to three
  // changes and a room mention one or two.
  if (rule_id == ".m.rule.is_user_mention") {
    enable_change(changes, "content", find_rule(rules, "content", ".m.rule.contains_user_name"),
                  enabled);
    enable_change(changes, "override",
                  find_rule(rules, "override", ".m.rule.contains_display_name"), enabled);
  } else if (rule_id == ".m.rule.is_room_mention") {
    enable_change(changes, "override", find_rule(rules, "override", ".m.rule.roomnotif"), enabled);
  }
  return changes;
}

boost::asio::awaitable<Expected<records::NotificationPrefs, rpc::CoreError>>
read_notification_prefs(std::shared_ptr<client::ClientState> state) {
  const auto rules = co_await read_rules(std::move(state));
  if (!rules)
    co_return unexpected(rules.error());
  co_return notification_prefs(*rules);
}

boost::asio::awaitable<Done> set_default_notification_mode(
    std::shared_ptr<client::ClientState> state, bool is_direct, NotificationMode mode) {
  // The writes touch different rules: one copy of the rule set prepares them all.
  const auto read = co_await read_rules(state);
  if (!read)
    co_return unexpected(read.error());
  const json& rules = *read;
  // For a direct chat the first pass writes ".m.rule.encrypted_room_one_to_one" and the second
  // ".m.rule.room_one_to_one", each followed by the one-to-one poll-start rule.
  for (const bool encrypted : {true, false}) {
    // The default-mode rule is required: when it is missing, run_write turns the preparation's
    // failure into an error and the whole call stops.
    auto first = class_rule_changes(rules, default_mode_rule_id(encrypted, is_direct), mode);
    if (auto done = co_await run_write(*state, std::move(first)); !done)
      co_return done;
    auto poll = class_rule_changes(rules, poll_start_rule_id(is_direct), mode);
    if (!poll) {
      // A homeserver without the poll-start rules: only noted.
      notifications_log().info("{}", poll.error());
      // Skips just the poll write of this pass; the loop still goes on to the unencrypted rule.
      continue;
    }
    if (auto done = co_await run_write(*state, std::move(poll)); !done)
      co_return done;
  }
  // read_rules answers from the local store, so without this step the next read could still show
  // the old mode.
  co_return co_await refresh_notification_settings(std::move(state));
}

boost::asio::awaitable<Done> set_mention_rule(std::shared_ptr<client::ClientState> state,
                                              records::MentionRule rule, bool enabled) {
  const auto read = co_await read_rules(state);
  if (!read)
    co_return unexpected(read.error());
  const json& rules = *read;
  auto changes = mention_rule_changes(rules, mention_rule_id(rule), enabled);
  if (auto done = co_await run_write(*state, std::move(changes)); !done)
    co_return done;
  co_return co_await refresh_notification_settings(std::move(state));
}

boost::asio::awaitable<Done> add_notification_keyword(std::shared_ptr<client::ClientState> state,
                                                      std::string keyword) {
  const std::string trimmed = trim_white_space(keyword);
  // Checked before any rule is read or request sent. The trimmed text serves as both rule id and
  // pattern below.
  if (trimmed.empty())
    co_return unexpected(rpc::CoreError::invalid_id("a keyword must not be blank"));
  const auto read = co_await read_rules(state);
  if (!read)
    co_return unexpected(read.error());
  const json& rules = *read;
  // This reference reaches into the client held by state, so state may be moved away only after
  // the last request.
  const auto& api = state->client->api();
  Expected<Unit, sdk::Error> sent = Unit{};
  // An existing rule with this id is just switched on, keeping its pattern and actions; a new one
  // is created with notify and highlight. The lookup is by id, so the same pattern stored under
  // another id does not prevent a new rule.
  if (find_rule(rules, "content", trimmed)) {
    sent = co_await put_push_rule_enabled(api, "content", trimmed, true);
  } else {
    json body = {{"pattern", trimmed}, {"actions", json::array({"notify", highlight_tweak()})}};
    sent = co_await put_push_rule(api, "content", trimmed, std::move(body));
  }
  if (!sent)
    co_return unexpected(rpc::core_error_from_http(sent.error()));
  co_return co_await refresh_notification_settings(std::move(state));
}

boost::asio::awaitable<Done> remove_notification_keyword(std::shared_ptr<client::ClientState> state,
                                                         std::string keyword) {
  const auto read = co_await read_rules(state);
  if (!read)
    co_return unexpected(read.error());
  const json& rules = *read;
  // The id is tried first, and the search by pattern runs only when no rule has it. The keyword is
  // compared exactly as given, without trimming.
  if (find_rule(rules, "content", keyword)) {
    auto sent = co_await delete_push_rule(state->client->api(), "content", keyword);
    if (!sent)
      co_return unexpected(rpc::core_error_from_http(sent.error()));
  } else {
    // Keyword rules that another client stored under other ids: found by their pattern.
    std::vector<RuleChange> changes;
    if (const auto content = rules.find("content"); content != rules.end() && content->is_array()) {
      for (const auto& rule : *content) {
        // Every matching rule is removed, not just the first. Server-default rules are passed
        // over, so a user-name rule whose pattern equals the keyword stays.
        if (rule.is_object() && !is_server_default(rule) && rule.value("pattern", "") == keyword)
          changes.push_back({RuleChange::Type::remove, "content", rule.value("rule_id", "")});
      }
    }
    if (auto done = co_await send_rule_changes(state->client->api(), std::move(changes)); !done)
      co_return done;
  }
  co_return co_await refresh_notification_settings(std::move(state));
}

}  // namespace halvorsine::notifications
