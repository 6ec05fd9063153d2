/*
 * Checks the push-rule logic on plain JSON rule sets, without a client or a homeserver. Some tests
 * build small sets around one room, others start from the default rules and alter them. Lists of
 * changes are compared as short texts made by described(), so a failed check shows the order and
 * the target of each change.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/notifications/default_prefs.hpp"
#include "core/notifications/notification_settings.hpp"
#include "core/notifications/room_mode.hpp"
#include "core/notifications/rule_level.hpp"
#include "core/notifications/trim_white_space.hpp"
#include "sdk/push/default_push_rules.hpp"

namespace halvorsine::notifications {
namespace {

using nlohmann::json;
using records::NotificationMode;

constexpr const char* kRoom = "!r:hs";

// The condition that ties an override or underride rule to kRoom, whatever the rule's own id is.
json room_match() {
  return {{"kind", "event_match"}, {"key", "room_id"}, {"pattern", kRoom}};
}

// Gives texts such as "put room !r:hs". A change's body and its `enabled` flag are left out, so
// tests that compare these texts do not check them.
std::vector<std::string> described(const std::vector<RuleChange>& changes) {
  std::vector<std::string> texts;
  for (const auto& change : changes) {
    // Indexed by the value of RuleChange::Type, so the verbs must keep the order insert, remove,
    // enable, actions.
    const char* verbs[] = {"put", "delete", "enable", "actions"};
    texts.push_back(std::string(verbs[static_cast<int>(change.type)]) + " " + change.kind + " " +
                    change.rule_id);
  }
  return texts;
}

TEST(RoomMode, ReadsMuteFromAnEnabledSilentOverrideThenTheRoomRule) {
  const json notify_room = {{"rule_id", kRoom}, {"actions", {"notify"}}};
  // The id `x` has nothing to do with the room, so only the condition can link this rule to it.
  // Without an `enabled` field the rule counts as enabled.
  const json mute = {{"rule_id", "x"}, {"conditions", {room_match()}}, {"actions", json::array()}};
  const json mention = {{"rule_id", std::string(kRoom) + ".mentions.user_ids"},
                        {"conditions", {room_match()}},
                        {"actions", {"notify"}}};
  json disabled_mute = mute;
  disabled_mute["enabled"] = false;
  EXPECT_EQ(room_mode({{"room", {notify_room}}, {"override", {mute}}}, kRoom),
            NotificationMode::kMute);
  // Once the silent override is disabled, the room rule decides, and it notifies.
  EXPECT_EQ(room_mode({{"room", {notify_room}}, {"override", {disabled_mute}}}, kRoom),
            NotificationMode::kAll);
  // An override that notifies is no mute, and without a room rule there is no mode of the room's
  // own.
  EXPECT_EQ(room_mode({{"override", {mention}}}, kRoom), std::nullopt);
  // The room rule sets the mode even while disabled; its empty action list means mentions only.
  EXPECT_EQ(
      room_mode({{"room", {{{"rule_id", kRoom}, {"enabled", false}, {"actions", json::array()}}}}},
                kRoom),
      NotificationMode::kMentions);
}

TEST(RoomMode, WritesTheNewRuleFirstThenDeletesTheRoomsOtherRules) {
  // The room starts as mentions-only: its room rule has no actions, and its one override notifies
  // and so does not mute it.
  const json rules = {
      {"override",
       {{{"rule_id", std::string(kRoom) + ".mentions.at_room"},
         {"conditions", {room_match()}},
         {"actions", {"notify"}}}}},
      {"room", {{{"rule_id", kRoom}, {"actions", json::array()}}}},
      {"underride", {{{"rule_id", "u"}, {"conditions", {room_match()}}, {"actions", {"notify"}}}}},
  };
  EXPECT_EQ(
      described(room_mode_changes(rules, kRoom, NotificationMode::kMute)),
      (std::vector<std::string>{"put override !r:hs", "delete override !r:hs.mentions.at_room",
                                "delete room !r:hs", "delete underride u"}));
  // The old room rule has the same kind and id as the new one. The put replaces it, so no deletion
  // may follow, or the new rule would be lost.
  EXPECT_EQ(described(room_mode_changes(rules, kRoom, NotificationMode::kAll)),
            (std::vector<std::string>{"put room !r:hs", "delete override !r:hs.mentions.at_room",
                                      "delete underride u"}));
  // The room has this mode already, so not even the leftover override and underride rules are
  // deleted.
  EXPECT_TRUE(room_mode_changes(rules, kRoom, NotificationMode::kMentions).empty());
  EXPECT_TRUE(room_rule_deletions(json::object(), kRoom).empty());
}

// Each case gives the current actions, a level and whether the rule's default highlights, then the
// whole list expected. Order counts in the comparison: `notify` comes first, then the kept
// actions, then added tweaks.
TEST(RuleLevel, ActionsFollowTheLevelAndKeepWhatTheyDoNotTouch) {
  const json sound = {{"set_tweak", "sound"}, {"value", "default"}};
  const json ring = {{"set_tweak", "sound"}, {"value", "ring"}};
  const json highlight = {{"set_tweak", "highlight"}};
  // A highlight tweak with `value` false is present but switched off, so a check for the name
  // alone would take it for a highlight.
  const json highlight_off = {{"set_tweak", "highlight"}, {"value", false}};
  const json other = {{"set_tweak", "colour"}, {"value", "red"}};
  const struct {
    const char* what;
    json current;
    const char* level;
    bool default_highlights;
    json expected;
  } cases[] = {
      {"off", {"notify", sound}, "off", false, json::array()},
      {"loud adds the sound", {"notify"}, "loud", false, {"notify", sound}},
      {"loud keeps another sound", {"notify", ring}, "loud", false, {"notify", ring}},
      {"silent drops the sound, keeps the highlight",
       {"notify", sound, highlight},
       "silent",
       false,
       {"notify", highlight}},
      {"silent on a rule whose default highlights",
       {"notify"},
       "silent",
       true,
       {"notify", highlight}},
      {"highlight turns an off highlight on",
       {"notify", highlight_off},
       "highlight",
       false,
       {"notify", sound, highlight}},
      {"a level in other letter case is silent", {"notify", sound}, "Loud", false, {"notify"}},
      {"other actions stay", {other, "notify"}, "loud", false, {"notify", other, sound}},
      {"a missing rule", nullptr, "loud", false, {"notify", sound}},
  };
  for (const auto& c : cases) {
    // JSON null in the table stands for a rule that does not exist, which the function takes as a
    // null pointer.
    EXPECT_EQ(
        actions_at_level(c.current.is_null() ? nullptr : &c.current, c.level, c.default_highlights),
        c.expected)
        << c.what;
  }
  EXPECT_TRUE(default_rule_highlights("@me:hs", "override", ".m.rule.is_user_mention"));
  EXPECT_FALSE(default_rule_highlights("@me:hs", "underride", ".m.rule.message"));
  // Without a user id there are no default rules to look in, so the same mention rule counts as
  // not highlighting.
  EXPECT_FALSE(default_rule_highlights(std::nullopt, "override", ".m.rule.is_user_mention"));
}

TEST(DefaultPrefs, ReadsModesMentionsAndKeywordsFromTheRules) {
  json rules = sdk::push::default_push_rules("@me:hs");
  auto prefs = notification_prefs(rules);
  EXPECT_EQ(prefs.direct_chats, NotificationMode::kAll);
  EXPECT_EQ(prefs.group_chats, NotificationMode::kAll);
  EXPECT_TRUE(prefs.user_mentions);
  EXPECT_TRUE(prefs.keywords.empty());  // the server's own content rule is no keyword

  // Turning off the encrypted one-to-one rule alone is enough to bring direct chats down from kAll
  // to kMentions below.
  for (auto& rule : rules["underride"]) {
    if (rule["rule_id"] == ".m.rule.encrypted_room_one_to_one")
      rule["enabled"] = false;
  }
  // Position 4 relies on the order in which default_push_rules() lists its overrides; a rule added
  // before it would make this erase a different one.
  rules["override"].erase(rules["override"].begin() + 4);  // .m.rule.is_user_mention
  const json keyword = {{"rule_id", "k1"},
                        {"default", false},
                        {"enabled", true},
                        {"pattern", "cake"},
                        {"actions", {"notify"}}};
  json same = keyword;
  same["rule_id"] = "k2";
  json off = keyword;
  off["rule_id"] = "k3";
  off["pattern"] = "pie";
  off["enabled"] = false;
  // Two enabled rules share the pattern `cake` and a disabled one has `pie`, so the keywords must
  // come out as a single `cake`.
  rules["content"].insert(rules["content"].end(), {keyword, same, off});
  prefs = notification_prefs(rules);
  EXPECT_EQ(prefs.direct_chats, NotificationMode::kMentions);
  EXPECT_TRUE(prefs.user_mentions);  // from the older display-name and user-name rules
  EXPECT_EQ(prefs.keywords, std::vector<std::string>{"cake"});
  // With the rule erased above, changing it is an error and not a silent success.
  EXPECT_EQ(mention_rule_changes(rules, ".m.rule.is_user_mention", false).error(),
            "Rule `.m.rule.is_user_mention` not found");
}

TEST(DefaultPrefs, AClassRuleGetsItsActionsThenIsEnabledAndMentionRulesTakeTheirOlderForms) {
  json rules = sdk::push::default_push_rules("@me:hs");
  for (auto& rule : rules["underride"])
    if (rule["rule_id"] == ".m.rule.message")
      rule["enabled"] = false;
  // The rule was switched off before, so the write must also enable it. Mute is thus an enabled
  // rule with changed actions, not a disabled one.
  EXPECT_EQ(described(*class_rule_changes(rules, ".m.rule.message", NotificationMode::kMute)),
            (std::vector<std::string>{"actions underride .m.rule.message",
                                      "enable underride .m.rule.message"}));
  // The default rules hold no poll rule under this id, so the call answers an error that names it.
  EXPECT_EQ(class_rule_changes(rules, poll_start_rule_id(true), NotificationMode::kAll).error(),
            "Rule `.org.matrix.msc3930.rule.poll_start_one_to_one` not found");
  // "enable" names the type of change, not its direction: the requested state is false, which the
  // texts do not show.
  EXPECT_EQ(described(*mention_rule_changes(rules, ".m.rule.is_user_mention", false)),
            (std::vector<std::string>{"enable override .m.rule.is_user_mention",
                                      "enable content .m.rule.contains_user_name",
                                      "enable override .m.rule.contains_display_name"}));
}

TEST(PushRulesDocument, ListsOnlyTheKindsThatHoldRules) {
  EXPECT_EQ(push_rules_document(json::object()), json::object());
  // `sender` holds an empty list and `extra` is not a rule kind; neither may appear in the
  // document.
  const auto document = push_rules_document(
      {{"override", {{{"rule_id", "a"}}}}, {"sender", json::array()}, {"extra", {1}}});
  EXPECT_EQ(document, json({{"override", {{{"rule_id", "a"}}}}}));
}

TEST(TrimWhiteSpace, TakesUnicodeSpaceFromBothEnds) {
  // The no-break space and the ideographic space take several bytes in UTF-8, so trimming byte by
  // byte with an ASCII test would leave them.
  EXPECT_EQ(trim_white_space(" \t cake\u00A0\u3000"), "cake");
  // A text of nothing but white space becomes empty.
  EXPECT_EQ(trim_white_space("\u2003"), "");
  EXPECT_EQ(trim_white_space("a b"), "a b");
}

}  // namespace
}  // namespace halvorsine::notifications
