// The evaluator over the Matrix standard's server-default rules: what a fresh account's rules
// ask for the kinds of event that matter.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/push/default_push_rules.hpp"
#include "sdk/push/push_evaluator.hpp"

namespace halvorsine::sdk::push {
namespace {

using nlohmann::json;

// The localpart `ada` becomes the pattern of the default content rule, which the user name case
// relies on.
constexpr const char* kMe = "@ada:hs";

// What a case expects of `PushActions`; `sound` says only whether a sound is asked for, not which
// one.
struct Expected {
  bool notify;
  bool highlight;
  bool sound;
};

// Keys in `extra` win, as `update` overwrites: passing a `msgtype` of `m.notice` turns the text
// message into a notice.
json message(std::string body, json extra = json::object()) {
  json content = {{"msgtype", "m.text"}, {"body", std::move(body)}};
  content.update(extra);
  return {{"type", "m.room.message"}, {"sender", "@bob:hs"}, {"content", std::move(content)}};
}

// Without a `state_key` argument the event lacks the property altogether.
json of_type(const char* type, json content, std::optional<std::string> state_key = {}) {
  json event = {{"type", type}, {"sender", "@bob:hs"}, {"content", std::move(content)}};
  if (state_key)
    event["state_key"] = *state_key;
  return event;
}

// The user, the display name and the power levels stay the same throughout; only the event and the
// member count vary between cases.
TEST(DefaultRulesConformance, TheStandardsDefaultsAskWhatTheyShould) {
  const auto rules = push_rules_from_content({{"global", default_push_rules(kMe)}});
  // `@boss:hs` has level 100 and passes the 50 needed for `@room`; `@bob:hs` is not listed, falls
  // to `users_default`, 0, and does not.
  const auto levels = std::make_shared<const json>(json{
      {"users", {{"@boss:hs", 100}}}, {"users_default", 0}, {"notifications", {{"room", 50}}}});
  const auto at_room_from = [](const char* sender, json extra = json::object()) {
    json event = message("@room lunch", std::move(extra));
    event["sender"] = sender;
    return event;
  };
  const json mention_me = {{"m.mentions", {{"user_ids", {kMe}}}}};
  // The object is empty but present, which is enough to put aside the rules that look for names in
  // the body.
  const json mentions_nobody = {{"m.mentions", json::object()}};
  const json room_mention = {{"m.mentions", {{"room", true}}}};
  // The member count separates the one-to-one rules from the general ones: `hello` with 2 members
  // gets a sound, with 5 only a notification. A refused `@room` still notifies, because evaluation
  // goes on to the plain message rule. In `xAda Lovelace` there is no word boundary before the
  // name, so neither name rule matches.
  const struct {
    const char* what;
    json event;
    std::uint64_t members;
    Expected expected;
  } cases[] = {
      {"a message in a group", message("hello"), 5, {true, false, false}},
      {"a message between two", message("hello"), 2, {true, false, true}},
      {"an encrypted message in a group",
       of_type("m.room.encrypted", {{"ciphertext", "x"}}),
       5,
       {true, false, false}},
      {"an encrypted message between two",
       of_type("m.room.encrypted", {{"ciphertext", "x"}}),
       2,
       {true, false, true}},
      {"a notice", message("bot says", {{"msgtype", "m.notice"}}), 2, {false, false, false}},
      {"a member event",
       of_type("m.room.member", {{"membership", "join"}}, "@bob:hs"),
       5,
       {false, false, false}},
      {"an invite for me",
       of_type("m.room.member", {{"membership", "invite"}}, kMe),
       5,
       {true, false, true}},
      {"an intentional mention", message("hey", mention_me), 5, {true, true, true}},
      {"the display name in the body", message("thanks Ada Lovelace!"), 5, {true, true, true}},
      {"the display name inside a word", message("xAda Lovelace"), 5, {true, false, false}},
      {"the user name in the body", message("ping ada"), 5, {true, true, true}},
      {"the display name when m.mentions names nobody",
       message("Ada Lovelace", mentions_nobody),
       5,
       {true, false, false}},
      {"@room by someone allowed to",
       at_room_from("@boss:hs", room_mention),
       5,
       {true, true, false}},
      {"@room by someone not allowed to",
       at_room_from("@bob:hs", room_mention),
       5,
       {true, false, false}},
      {"a legacy @room by someone allowed to", at_room_from("@boss:hs"), 5, {true, true, false}},
      {"a legacy @room by someone not allowed to",
       at_room_from("@bob:hs"),
       5,
       {true, false, false}},
      {"a reaction",
       of_type("m.reaction", {{"m.relates_to", {{"rel_type", "m.annotation"}}}}),
       2,
       {false, false, false}},
      {"an edit",
       message("* fixed", {{"m.relates_to", {{"rel_type", "m.replace"}}}}),
       2,
       {false, false, false}},
  };
  for (const auto& c : cases) {
    const PushContext context{"!r:hs", kMe, "Ada Lovelace", c.members, levels};
    const auto actions = evaluate_push_rules(rules, context, c.event);
    // Silenced events must give a result too: the notice, the member event, the reaction and the
    // edit match a rule with empty actions, which is not the same as matching none. The assertion
    // ends the test on failure, since the lines below dereference the optional.
    ASSERT_TRUE(actions) << c.what;
    EXPECT_EQ(actions->notify, c.expected.notify) << c.what;
    EXPECT_EQ(actions->highlight, c.expected.highlight) << c.what;
    EXPECT_EQ(actions->sound.has_value(), c.expected.sound) << c.what;
  }
}

// The mute rule matches on `room_id`, which `message` does not put into the event, so the id has
// to come from the context.
TEST(DefaultRulesConformance, ARoomsMuteRuleHoldsForSyncEventsThatCarryNoRoomId) {
  json global = default_push_rules(kMe);
  // Placed ahead of the defaults, because the first match decides.
  global["override"].insert(
      global["override"].begin(),
      json{{"rule_id", "!r:hs"},
           {"enabled", true},
           {"conditions", {{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", "!r:hs"}}}},
           {"actions", json::array()}});
  const auto rules = push_rules_from_content({{"global", global}});
  // For the other room the mute pattern fails, and with 2 members `hello` reaches the one-to-one
  // message rule, which notifies.
  const auto in = [](const char* room_id) { return PushContext{room_id, kMe, "Ada", 2, nullptr}; };
  EXPECT_FALSE(evaluate_push_rules(rules, in("!r:hs"), message("hello"))->notify);
  EXPECT_TRUE(evaluate_push_rules(rules, in("!other:hs"), message("hello"))->notify);
}

}  // namespace
}  // namespace halvorsine::sdk::push
