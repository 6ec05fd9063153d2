/*
 * Builds the push rules an account starts with as one JSON object. `match` and `rule` produce the
 * repeated shapes, and `default_push_rules` sorts them into five lists, two of which start empty.
 * Order within a list matters, as the evaluator takes the first enabled rule that matches and
 * looks no further. The user id goes into the invite, mention and user name rules; the rest is the
 * same for each account.
 */
#include "sdk/push/default_push_rules.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace halvorsine::sdk::push {
namespace {

using nlohmann::json;

json match(const char* key, std::string pattern) {
  return {{"kind", "event_match"}, {"key", key}, {"pattern", std::move(pattern)}};
}

// An empty `conditions` list makes a rule that matches whatever event it is asked about, and an
// empty `actions` list makes one that silences the events it matches.
json rule(const char* id, json conditions, json actions, bool enabled = true) {
  return {{"rule_id", id},
          {"default", true},
          {"enabled", enabled},
          {"conditions", std::move(conditions)},
          {"actions", std::move(actions)}};
}

const json kSoundDefault = {{"set_tweak", "sound"}, {"value", "default"}};
// Carries no `value`: for a highlight tweak the evaluator reads that as true.
const json kHighlight = {{"set_tweak", "highlight"}};

// Cuts out what lies between a leading `@` and the first colon: in `@ada:hs` the start is 1 and
// the colon is at 4, so 3 characters are taken, `ada`. Without a colon the rest of the string is
// taken.
std::string localpart_of(std::string_view user_id) {
  const auto colon = user_id.find(':');
  const auto start = user_id.starts_with('@') ? 1u : 0u;
  return std::string(user_id.substr(
      start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
}

}  // namespace

json default_push_rules(std::string_view user_id) {
  const std::string user(user_id);
  // The master rule comes first but disabled: having no conditions, it would silence everything
  // once enabled. The invite rule must precede the member event rule, whose empty actions would
  // otherwise swallow the invite. The escaped dot in the keys keeps `m.mentions` and
  // `m.relates_to` single property names when the evaluator splits the path.
  json override_rules = json::array({
      rule(".m.rule.master", json::array(), json::array(), false),
      rule(".m.rule.suppress_notices", {match("content.msgtype", "m.notice")}, json::array()),
      rule(".m.rule.invite_for_me",
           {match("type", "m.room.member"), match("content.membership", "invite"),
            match("state_key", user)},
           {"notify", {{"set_tweak", "sound"}, {"value", "default"}}}),
      rule(".m.rule.member_event", {match("type", "m.room.member")}, json::array()),
      rule(".m.rule.is_user_mention",
           {{{"kind", "event_property_contains"},
             {"key", "content.m\\.mentions.user_ids"},
             {"value", user}}},
           {"notify", kSoundDefault, kHighlight}),
      rule(".m.rule.contains_display_name", {{{"kind", "contains_display_name"}}},
           {"notify", kSoundDefault, kHighlight}),
      rule(".m.rule.is_room_mention",
           {{{"kind", "event_property_is"}, {"key", "content.m\\.mentions.room"}, {"value", true}},
            {{"kind", "sender_notification_permission"}, {"key", "room"}}},
           {"notify", kHighlight}),
      rule(".m.rule.roomnotif",
           {{{"kind", "sender_notification_permission"}, {"key", "room"}},
            match("content.body", "@room")},
           {"notify", kHighlight}),
      rule(".m.rule.tombstone", {match("type", "m.room.tombstone"), match("state_key", "")},
           {"notify", kHighlight}),
      rule(".m.rule.reaction", {match("type", "m.reaction")}, json::array()),
      rule(".m.rule.server_acl", {match("type", "m.room.server_acl"), match("state_key", "")},
           json::array()),
      rule(".m.rule.suppress_edits",
           {{{"kind", "event_property_is"},
             {"key", "content.m\\.relates_to.rel_type"},
             {"value", "m.replace"}}},
           json::array()),
  });
  // Written out without `rule`, because a content rule carries a `pattern` to look for in the body
  // instead of `conditions`.
  json content_rules = json::array({{{"rule_id", ".m.rule.contains_user_name"},
                                     {"default", true},
                                     {"enabled", true},
                                     {"pattern", localpart_of(user_id)},
                                     {"actions", {"notify", kSoundDefault, kHighlight}}}});
  // Shared by the two rules for rooms with two joined members. They stand before the plain message
  // and encrypted rules, which match the same events and would otherwise win without a sound.
  const json one_to_one = {{"kind", "room_member_count"}, {"is", "2"}};
  json underride_rules = json::array({
      rule(".m.rule.call", {match("type", "m.call.invite")},
           {"notify", {{"set_tweak", "sound"}, {"value", "ring"}}}),
      rule(".m.rule.encrypted_room_one_to_one", {one_to_one, match("type", "m.room.encrypted")},
           {"notify", kSoundDefault}),
      rule(".m.rule.room_one_to_one", {one_to_one, match("type", "m.room.message")},
           {"notify", kSoundDefault}),
      rule(".m.rule.message", {match("type", "m.room.message")}, {"notify"}),
      rule(".m.rule.encrypted", {match("type", "m.room.encrypted")}, {"notify"}),
  });
  return {{"override", std::move(override_rules)},
          {"content", std::move(content_rules)},
          {"room", json::array()},
          {"sender", json::array()},
          {"underride", std::move(underride_rules)}};
}

}  // namespace halvorsine::sdk::push
