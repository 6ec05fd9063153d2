// The notification stream and the push-rule settings against the run's Synapse, through the
// core as the page drives it: user A is the program's account; user B talks to the server by
// raw HTTP.

#include <algorithm>
#include <string>
#include <vector>

#include "core/client/halvor_client.hpp"
#include "core/client/store_release.hpp"
#include "core/rpc/hub.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/account_store.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/synced_client.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::build_path;
using test_homeserver::RegisteredUser;

// The id the tests hand to `watchNotifications` and `notifications()` then reads events by; both
// must use the same number or the list stays empty.
constexpr std::uint64_t kNotifications = 500;

// Fixture whose tests act through the core as A and over raw HTTP as B, then check the outcome
// from outside: notifications from the driver's recorded events, push rules by a fresh GET from
// the homeserver. A wrong answer from the core therefore can't confirm itself.
class Notifications : public SyncedClient {
 protected:
  // A room of A's, named `name`, that B has joined and A's store knows as joined by both.
  std::string shared_room(const std::string& name) {
    const auto room_id = create_room(a_.access_token, {{"preset", "private_chat"}, {"name", name}});
    // The `private_chat` preset makes the room invite-only, so the invite has to come before B's
    // join.
    as(a_.access_token, "POST", build_path("/_matrix/client/v3/rooms", {room_id, "invite"}),
       {{"user_id", b_.user_id}});
    as(b_.access_token, "POST", build_path("/_matrix/client/v3/rooms", {room_id, "join"}));
    // B's join is complete on the server before A's sync has delivered it. Tests that sent
    // messages at once could have them judged with a member count of one, and the one-to-one rule
    // would not match.
    wait_until([&] {
      auto object = std::dynamic_pointer_cast<client::HalvorClient>(
          driver_.runtime().hub()->find_object(client_));
      // Each step falls back to an error or an empty value, so a client, store or room that isn't
      // there yet counts as "not yet" and the poll goes on.
      auto state = object ? object->state() : unexpected(rpc::CoreError::sdk("gone"));
      auto store = state ? (*state)->client->room_store() : nullptr;
      auto info = store ? store->room(room_id) : std::nullopt;
      return info && info->joined_member_count == 2u;
    });
    return room_id;
  }

  // Reparses everything recorded under the id since the test began and consumes nothing, so a
  // later call returns the earlier notifications too, in order of delivery.
  std::vector<json> notifications() {
    std::vector<json> items;
    for (const auto& event : driver_.events_for(kNotifications))
      items.push_back(json::parse(event));
    return items;
  }

  // Waits until the notification of `event_id` has come; answers every notification so far.
  std::vector<json> notifications_through(const std::string& event_id) {
    // Filled by reference inside the poll, so the caller gets the very list in which the event was
    // found. Passing the last event sent also bounds the wait for earlier ones that should stay
    // silent.
    std::vector<json> items;
    wait_until([&] {
      items = notifications();
      return std::any_of(items.begin(), items.end(),
                         [&](const json& item) { return item.value("eventId", "") == event_id; });
    });
    return items;
  }

  json server_rules() {
    return as(a_.access_token, "GET", "/_matrix/client/v3/pushrules/").at("global");
  }

  // Returns null when the kind or the id is absent. The pointer leads into `rules`: with a
  // temporary it is good only until the end of that full expression, so keep the rules in a named
  // variable to use it longer.
  static const json* rule_in(const json& rules, const std::string& kind, const std::string& id) {
    if (!rules.contains(kind))
      return nullptr;
    for (const auto& rule : rules.at(kind))
      if (rule.value("rule_id", "") == id)
        return &rule;
    return nullptr;
  }

  // Carries the reply relation but no `m.mentions`, and the bodies used here don't name A, so a
  // loud result can only come from its being a reply to A's message.
  std::string reply(const RegisteredUser& user, const std::string& room_id, const std::string& to,
                    const std::string& body) {
    return send_message(user.access_token, room_id,
                        {{"msgtype", "m.text"},
                         {"body", body},
                         {"m.relates_to", {{"m.in_reply_to", {{"event_id", to}}}}}});
  }
};

TEST_F(Notifications, AMessageFromBIsAnnouncedOnceAndOwnMessagesAndReactionsAreNot) {
  const auto room_id = shared_room("Project");
  expect_null(client_call("watchNotifications", args(kNotifications)));

  // Serves twice: as A's own message, which must not be announced, and as the target of B's
  // reaction.
  const auto own =
      send_message(a_.access_token, room_id, {{"msgtype", "m.text"}, {"body", "mine"}});
  as(b_.access_token, "PUT",
     build_path("/_matrix/client/v3/rooms", {room_id, "send", "m.reaction", "r1"}),
     {{"m.relates_to", {{"rel_type", "m.annotation"}, {"event_id", own}, {"key", "👍"}}}});
  const auto message =
      send_message(b_.access_token, room_id, {{"msgtype", "m.text"}, {"body", "hello A"}});
  const auto spoiler =
      send_message(b_.access_token, room_id,
                   {{"msgtype", "m.text"},
                    {"body", "the butler did it"},
                    {"format", "org.matrix.custom.html"},
                    {"formatted_body", "<span data-mx-spoiler>the butler did it</span>"}});

  // The spoiler is sent last, so once it has arrived the list can be checked for what is missing.
  // Four events were sent and two are expected: A's message and the reaction drop out.
  const auto items = notifications_through(spoiler);
  ASSERT_EQ(items.size(), 2u) << json(items).dump();
  const auto& first = items[0];
  EXPECT_EQ(first.at("eventId"), message);
  EXPECT_EQ(first.at("roomId"), room_id);
  EXPECT_EQ(first.at("roomName"), "Project");
  EXPECT_EQ(first.at("sender"), b_.user_id);
  EXPECT_EQ(first.at("senderName"), b_.localpart);  // the server's default display name
  EXPECT_EQ(first.at("body"), "hello A");
  EXPECT_EQ(first.at("spoiler"), false);
  // The room has two members but was not created as a direct chat, so the member count alone must
  // not set this flag.
  EXPECT_EQ(first.at("isDirect"), false);
  EXPECT_EQ(first.at("highlight"), false);
  EXPECT_EQ(first.at("sound"), true);  // two members: the one-to-one rule sounds
  EXPECT_EQ(items[1].at("spoiler"), true);
  // The plain `body` of the event holds the hidden text in clear, so the notification must leave
  // it empty rather than fall back to it.
  EXPECT_EQ(items[1].at("body"), "");
}

TEST_F(Notifications, AReplyInAMentionsOnlyRoomIsLoudAndInAMutedRoomSilent) {
  const auto room_id = shared_room("Quiet");
  // Keeps its default mode and supplies the audible marker once the first room is muted.
  const auto other_room = shared_room("Loud");
  expect_null(client_call("setRoomNotificationMode", args(room_id, "mentions")));
  expect_null(client_call("watchNotifications", args(kNotifications)));
  const auto mine = send_message(a_.access_token, room_id, {{"msgtype", "m.text"}, {"body", "q"}});

  // Kept silent by the room's rule, but a reply to A.
  send_message(b_.access_token, room_id, {{"msgtype", "m.text"}, {"body", "chatter"}});
  const auto answer = reply(b_, room_id, mine, "an answer");
  auto items = notifications_through(answer);
  // One item means "chatter" was dropped while the reply sent after it came through.
  ASSERT_EQ(items.size(), 1u) << json(items).dump();
  EXPECT_EQ(items[0].at("highlight"), true);
  EXPECT_EQ(items[0].at("sound"), true);

  expect_null(client_call("setRoomNotificationMode", args(room_id, "mute")));
  reply(b_, room_id, mine, "another answer");
  // Silence can't be waited for, so a later message in the unmuted room marks the point by which
  // the muted reply would have shown.
  const auto marker =
      send_message(b_.access_token, other_room, {{"msgtype", "m.text"}, {"body", "marker"}});
  items = notifications_through(marker);
  // The list is cumulative: the first answer plus the marker. A third item would be the muted
  // reply.
  ASSERT_EQ(items.size(), 2u) << json(items).dump();
  EXPECT_EQ(items[1].at("roomId"), other_room);
}

TEST_F(Notifications, PushRulesAreTheServersAndEachSetterShowsInAFreshRead) {
  const auto rules = client_call("pushRules", args());
  ASSERT_TRUE(rules.ok) << rules.value;
  const auto server = server_rules();
  for (const char* kind : {"override", "content", "room", "sender", "underride"}) {
    // A kind the server leaves out or sends as an empty array is expected to be absent from the
    // core's answer; both sides then compare as null.
    const json expected =
        server.contains(kind) && !server.at(kind).empty() ? server.at(kind) : json();
    EXPECT_EQ(rules.value.contains(kind) ? rules.value.at(kind) : json(), expected) << kind;
  }
  EXPECT_FALSE(rules.value.contains("global"));

  // `false` selects group chats, as the preferences read below show: `groupChats` changes and
  // `directChats` stays at "all".
  expect_null(client_call("setDefaultNotificationMode", args(false, "mentions")));
  // Mentions-only empties the rule's actions, so it still matches but does nothing.
  EXPECT_EQ(rule_in(server_rules(), "underride", ".m.rule.message")->at("actions"), json::array());
  expect_null(client_call("setMentionRule", args("user", false)));
  EXPECT_EQ(rule_in(server_rules(), "override", ".m.rule.is_user_mention")->at("enabled"), false);
  // The surrounding spaces must be trimmed: the server's rule id is "cake", and removal below uses
  // that form.
  expect_null(client_call("addNotificationKeyword", args("  cake ")));
  ASSERT_NE(rule_in(server_rules(), "content", "cake"), nullptr);
  const auto prefs = client_call("notificationPrefs", args());
  ASSERT_TRUE(prefs.ok) << prefs.value;
  EXPECT_EQ(prefs.value.at("groupChats"), "mentions");
  EXPECT_EQ(prefs.value.at("directChats"), "all");
  EXPECT_EQ(prefs.value.at("userMentions"), false);
  EXPECT_EQ(prefs.value.at("keywords"), json::array({"cake"}));

  // Trimming leaves nothing here, and an empty keyword is refused with an error.
  const auto blank = client_call("addNotificationKeyword", args(" \t"));
  EXPECT_FALSE(blank.ok);
  EXPECT_EQ(blank.value.value("code", ""), "invalidId") << blank.value;
  // A keyword that is not a plain path segment still names exactly one rule.
  expect_null(client_call("addNotificationKeyword", args("50% off?#now")));
  ASSERT_NE(rule_in(server_rules(), "content", "50% off?#now"), nullptr);
  expect_null(client_call("removeNotificationKeyword", args("cake")));
  EXPECT_EQ(rule_in(server_rules(), "content", "cake"), nullptr);

  expect_null(client_call("setPushRuleLevel", args("underride", ".m.rule.encrypted", "loud")));
  EXPECT_EQ(rule_in(server_rules(), "underride", ".m.rule.encrypted")->at("actions"),
            json::parse(R"(["notify", {"set_tweak": "sound", "value": "default"}])"));
  // "silent" on a mention rule drops the sound but keeps the highlight.
  expect_null(
      client_call("setPushRuleLevel", args("override", ".m.rule.is_user_mention", "silent")));
  EXPECT_EQ(rule_in(server_rules(), "override", ".m.rule.is_user_mention")->at("actions"),
            json::parse(R"(["notify", {"set_tweak": "highlight"}])"));
  // `setMentionRule` disabled this rule earlier in the test, so setting a level must also enable
  // it again.
  EXPECT_EQ(rule_in(server_rules(), "override", ".m.rule.is_user_mention")->at("enabled"), true);
}

TEST_F(Notifications, AMentionsOnlyRoomHasItsRoomRuleAndThreeMentionRulesAndNullRemovesThem) {
  const std::string room_id = "!elsewhere:example.org";  // any well-formed id, joined or not
  // Muting first makes the next call a change of mode; a rule left over from the mute would show
  // up in the exact list below.
  expect_null(client_call("setRoomNotificationMode", args(room_id, "mute")));
  expect_null(client_call("setRoomNotificationMode", args(room_id, "mentions")));
  const auto rules_of_room = [&] {
    std::vector<std::string> found;
    const auto rules = server_rules();
    for (const char* kind : {"override", "room", "underride"}) {
      for (const auto& rule : rules.value(kind, json::array())) {
        const auto id = rule.value("rule_id", "");
        // A prefix match finds both the rule named by the room id alone and those with a suffix
        // such as ".mentions.user_ids".
        if (id.starts_with(room_id))
          found.push_back(std::string(kind) + " " + id);
      }
    }
    // Sorted so that the comparison doesn't depend on the server's rule order.
    std::sort(found.begin(), found.end());
    return found;
  };
  EXPECT_EQ(rules_of_room(), (std::vector<std::string>{
                                 "override " + room_id + ".mentions.at_room",
                                 "override " + room_id + ".mentions.displayname",
                                 "override " + room_id + ".mentions.user_ids", "room " + room_id}));
  // Held in a variable because the two pointers taken below lead into it.
  const auto rules = server_rules();
  const auto room_rule = rule_in(rules, "room", room_id);
  ASSERT_NE(room_rule, nullptr);
  EXPECT_EQ(room_rule->at("actions"), json::array());
  const auto user_ids = rule_in(rules, "override", room_id + ".mentions.user_ids");
  ASSERT_NE(user_ids, nullptr);
  // After C++ unescaping the key reads `content.m\.mentions.user_ids`; the backslash keeps the dot
  // inside `m.mentions` from being read as a path separator.
  EXPECT_EQ(user_ids->at("conditions").at(1), json({{"kind", "event_property_contains"},
                                                    {"key", "content.m\\.mentions.user_ids"},
                                                    {"value", a_.user_id}}));
  const auto mode = client_call("roomNotificationMode", args(room_id));
  EXPECT_EQ(mode.value, "mentions");

  // Null removes the room's own setting, after which the mode reads back as null rather than as a
  // default's name.
  expect_null(client_call("setRoomNotificationMode", args(room_id, nullptr)));
  EXPECT_TRUE(rules_of_room().empty());
  EXPECT_TRUE(client_call("roomNotificationMode", args(room_id)).value.is_null());
  const auto bad = client_call("roomNotificationMode", args("not a room"));
  EXPECT_EQ(bad.value.value("code", ""), "invalidId") << bad.value;
}

TEST_F(Notifications, AWatchAndTheRuleHandleLetTheStoreBeReleasedForSignOut) {
  expect_null(client_call("watchNotifications", args(kNotifications)));
  ASSERT_TRUE(client_call("notificationPrefs", args()).ok);  // builds the push-rule handle
  // Both the running watch and the push-rule handle exist by now, so a reference to the store kept
  // by either would hold up the release.
  EXPECT_TRUE(client::release_store("a", 10s));
  // Opening the same account's store directly checks the release by its effect, not just by its
  // return value.
  EXPECT_TRUE(sdk::store::AccountStore::open({data_directory(), "a", std::nullopt}));
}

}  // namespace
}  // namespace halvorsine::integration
