/*
 * Runs one JSON rule set end to end: rules() parses it with push_rules_from_content, message()
 * builds events, and evaluate_push_rules has to pick the first match. Which rule won shows only in
 * the resulting notify, highlight and sound values, so rules and expectations have to change
 * together. The other tests check dotted-key lookup, glob matching and the notification mode
 * derived from the same rules.
 */
#include "sdk/push/push_evaluator.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/push/notification_mode.hpp"

namespace halvorsine::sdk::push {
namespace {

using nlohmann::json;

// A small rule set in the shape the server keeps, with the rules that matter for unread counts.
PushRuleSet rules() {
  // Two entries are traps. If the unknown condition of "broken" matched, a plain message would
  // come out highlighted, as overrides are tried first. "off" has no conditions, so if its enabled
  // flag were ignored, the topic event would notify instead of matching nothing. In this raw
  // string `\\.` is JSON for `\.`, which keeps m.mentions one key.
  return push_rules_from_content(json::parse(R"({"global": {
    "override": [
      {"rule_id": "!muted:hs", "enabled": true, "actions": [],
       "conditions": [{"kind": "event_match", "key": "room_id", "pattern": "!muted:hs"}]},
      {"rule_id": ".m.rule.is_user_mention", "enabled": true,
       "conditions": [{"kind": "event_property_contains", "key": "content.m\\.mentions.user_ids",
                       "value": "@me:hs"}],
       "actions": ["notify", {"set_tweak": "highlight"}]},
      {"rule_id": ".m.rule.contains_display_name", "enabled": true,
       "conditions": [{"kind": "contains_display_name"}],
       "actions": ["notify", {"set_tweak": "highlight", "value": true}]},
      {"rule_id": ".m.rule.roomnotif", "enabled": true,
       "conditions": [{"kind": "event_match", "key": "content.body", "pattern": "@room"},
                      {"kind": "sender_notification_permission", "key": "room"}],
       "actions": ["notify", {"set_tweak": "highlight"}]},
      {"rule_id": "broken", "enabled": true, "conditions": [{"kind": "unheard_of"}],
       "actions": ["notify", {"set_tweak": "highlight"}]}
    ],
    "content": [{"rule_id": "kw", "enabled": true, "pattern": "cake*",
                 "actions": ["notify", {"set_tweak": "highlight"}]}],
    "room": [{"rule_id": "!quiet:hs", "enabled": true, "actions": ["dont_notify"]}],
    "underride": [
      {"rule_id": ".m.rule.room_one_to_one", "enabled": true,
       "conditions": [{"kind": "event_match", "key": "type", "pattern": "m.room.message"},
                      {"kind": "room_member_count", "is": "2"}],
       "actions": ["notify", {"set_tweak": "sound", "value": "default"}]},
      {"rule_id": ".m.rule.message", "enabled": true,
       "conditions": [{"kind": "event_match", "key": "type", "pattern": "m.room.message"}],
       "actions": ["notify"]},
      {"rule_id": "off", "enabled": false, "actions": ["notify"]}
    ]}})"));
}

json message(std::string body, json extra = json::object()) {
  json event = {{"type", "m.room.message"},
                {"sender", "@other:hs"},
                {"room_id", "!r:hs"},
                {"content", {{"msgtype", "m.text"}, {"body", std::move(body)}}}};
  // Merges into content, beside body; a key that content already has is replaced.
  event["content"].update(extra);
  return event;
}

TEST(PushEvaluator, GivesTheActionsOfTheFirstMatchingRule) {
  // Five members keep the one-to-one rule, which asks for 2, from matching, so a plain message
  // falls through to .m.rule.message and has no sound. Only @admin:hs has a power level entry,
  // which separates the two @room cases.
  PushContext context{"!r:hs", "@me:hs", "Anna Lee", 5,
                      std::make_shared<const json>(json{{"users", {{"@admin:hs", 100}}}})};
  const auto set = rules();
  struct Case {
    const char* what;
    json event;
    std::optional<PushActions> wanted;
  };
  json admin_room = message("@room look");
  admin_room["sender"] = "@admin:hs";
  json state = {{"type", "m.room.topic"}, {"sender", "@other:hs"}, {"content", json::object()}};
  const Case cases[] = {
      {"plain message", message("hello"), PushActions{true, false, {}}},
      {"explicit mention", message("hi", {{"m.mentions", {{"user_ids", {"@me:hs"}}}}}),
       PushActions{true, true, {}}},
      {"display name as words", message("ping anna lee!"), PushActions{true, true, {}}},
      {"display name inside a word", message("xanna leex"), PushActions{true, false, {}}},
      {"keyword glob", message("Cakes for all"), PushActions{true, true, {}}},
      {"@room by someone without the power", message("@room look"), PushActions{true, false, {}}},
      {"@room by an admin", admin_room, PushActions{true, true, {}}},
      {"a state event matches nothing", state, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(evaluate_push_rules(set, context, c.event), c.wanted) << c.what;

  context.room_id = "!muted:hs";
  json muted = message("hello", {{"m.mentions", {{"user_ids", {"@me:hs"}}}}});
  muted["room_id"] = "!muted:hs";
  // An engaged result with nothing set, not std::nullopt: the mute rule matched with an empty
  // action list and ended the search before the mention rule behind it.
  EXPECT_EQ(evaluate_push_rules(set, context, muted), PushActions{}) << "the mute rule wins";

  // With 2 members the one-to-one rule matches ahead of .m.rule.message and adds the default
  // sound.
  context = {"!r:hs", "@me:hs", std::nullopt, 2, nullptr};
  EXPECT_EQ(evaluate_push_rules(set, context, message("hello")),
            (PushActions{true, false, std::string("default")}));
}

TEST(PushEvaluator, ReadsDottedKeysWithEscapes) {
  const json event = json::parse(R"({"content": {"m.relates_to": {"rel_type": "m.thread"},
                                                 "a\\b": 1}})");
  ASSERT_NE(event_property(event, "content.m\\.relates_to.rel_type"), nullptr);
  EXPECT_EQ(*event_property(event, "content.m\\.relates_to.rel_type"), "m.thread");
  // Unescaped, the key asks for relates_to inside m inside content, and content has no m.
  EXPECT_EQ(event_property(event, "content.m.relates_to"), nullptr);
  // Four backslashes in C++ are two in the key, which stand for the single one in the name.
  EXPECT_EQ(*event_property(event, "content.a\\\\b"), 1);
}

TEST(PushEvaluator, GlobsMatchWholeValuesOrWords) {
  EXPECT_TRUE(glob_matches("m.room.*", "m.room.message", false));
  EXPECT_FALSE(glob_matches("m.room", "m.room.message", false));
  EXPECT_TRUE(glob_matches("h?llo", "HELLO", false));
  EXPECT_TRUE(glob_matches("bob", "hi bob.", true));
  EXPECT_FALSE(glob_matches("bob", "bobby", true));
  EXPECT_TRUE(glob_matches("b*y", "oh bobby", true));
}

TEST(NotificationMode, FollowsTheRoomsOwnRules) {
  const auto set = rules();
  // Mute comes from an override without actions, the milder mode from a room rule, which is tried
  // after the mention and keyword rules.
  EXPECT_EQ(room_notification_mode(set, "!muted:hs"), RoomNotificationMode::mute);
  EXPECT_EQ(room_notification_mode(set, "!quiet:hs"), RoomNotificationMode::mentions_and_keywords);
  EXPECT_EQ(room_notification_mode(set, "!r:hs"), std::nullopt);
}

}  // namespace
}  // namespace halvorsine::sdk::push
