/*
 * Tests the parts of notification building that need neither a store nor a network: the candidate
 * check, the record, the reply target, the room mute, and the two bounded memories for undecrypted
 * events and announced ids. Most cases start from one valid message and change a single thing, so
 * a failure points at that change. The coroutine that joins these parts is not run here.
 */
#include "core/notifications/build_notification.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/notifications/announced_ids.hpp"
#include "core/notifications/pending_encrypted.hpp"
#include "core/notifications/reply_target.hpp"

namespace halvorsine::notifications {
namespace {

using nlohmann::json;

constexpr const char* kMe = "@me:hs";
constexpr std::uint64_t kCutoff = 1'000'000;

// The unchanged message is a valid candidate stamped exactly at the cutoff. `changes` is applied
// as a merge patch: null removes a member, and a nested object is merged into the existing one.
json message(json changes = json::object()) {
  json event = {{"type", "m.room.message"},
                {"event_id", "$e1"},
                {"sender", "@bob:hs"},
                {"origin_server_ts", kCutoff},
                {"content", {{"msgtype", "m.text"}, {"body", "hi"}}}};
  event.merge_patch(changes);
  return event;
}

// The fractional case uses 1.5e9, far above the cutoff of 1'000'000, so it would pass if the
// number were rounded or truncated instead of counted as 0.
TEST(BuildNotification, OnlyMessagesOfOthersFromTheCutoffOnWithContentAreCandidates) {
  const struct {
    const char* what;
    json event;
    bool candidate;
  } cases[] = {
      {"a message at the cutoff", message(), true},
      {"an own message", message({{"sender", kMe}}), false},
      {"one millisecond too old", message({{"origin_server_ts", kCutoff - 1}}), false},
      {"a fractional stamp counts as 0", message({{"origin_server_ts", 1.5e9}}), false},
      {"a reaction", message({{"type", "m.reaction"}}), false},
      {"no content", message({{"content", nullptr}}), false},
      {"no sender", message({{"sender", nullptr}}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_notification_candidate(c.event, kMe, kCutoff), c.candidate) << c.what;
}

TEST(BuildNotification, TheRecordCarriesTheRoomAndHidesASpoilersBody) {
  RoomFacts room{"!r:hs", "Project", true, std::nullopt, {}};
  auto record = notification_record(message(), room, "Bob", false, true);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->room_name, "Project");
  EXPECT_EQ(record->sender_name, "Bob");
  EXPECT_EQ(record->body, "hi");
  EXPECT_TRUE(record->is_direct);
  EXPECT_TRUE(record->sound);

  // The patch leaves the body "hi" in place beside the formatted text, so the empty body checked
  // below comes from the spoiler and not from a missing body.
  const auto spoiler = notification_record(
      message({{"content", {{"formatted_body", "<span data-mx-spoiler>x</span>"}}}}), room,
      std::nullopt, false, false);
  ASSERT_TRUE(spoiler);
  EXPECT_TRUE(spoiler->spoiler);
  EXPECT_EQ(spoiler->body, "");

  // Without a body the record still exists, with an empty text.
  EXPECT_EQ(notification_record(message({{"content", {{"body", nullptr}}}}), room, {}, 0, 0)->body,
            "");
  EXPECT_FALSE(notification_record(message({{"sender", "bob"}}), room, {}, false, false));
  EXPECT_FALSE(notification_record(message({{"event_id", nullptr}}), room, {}, false, false));
}

// The two thread cases differ only in `is_falling_back`, which shows that this flag, not the
// thread relation itself, decides whether the reply counts.
TEST(BuildNotification, AReplyTargetIsAValidInReplyToIdThatIsNoThreadFallback) {
  const struct {
    const char* what;
    json relation;
    std::optional<std::string> target;
  } cases[] = {
      {"a reply", {{"m.in_reply_to", {{"event_id", "$a:hs"}}}}, "$a:hs"},
      {"a thread fallback",
       {{"rel_type", "m.thread"},
        {"is_falling_back", true},
        {"m.in_reply_to", {{"event_id", "$a:hs"}}}},
       std::nullopt},
      {"a real reply in a thread",
       {{"rel_type", "m.thread"},
        {"is_falling_back", false},
        {"m.in_reply_to", {{"event_id", "$a:hs"}}}},
       "$a:hs"},
      {"not an event id", {{"m.in_reply_to", {{"event_id", "a"}}}}, std::nullopt},
      {"no in_reply_to", {{"rel_type", "m.replace"}}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reply_target_event_id({{"m.relates_to", c.relation}}), c.target) << c.what;
  EXPECT_EQ(reply_target_event_id(json::object()), std::nullopt);
}

// The first check is the muting case; each of the others changes one condition: the rule is
// disabled, it notifies, or the room is another.
TEST(BuildNotification, AMutedRoomIsAnEnabledOverrideRuleNamedAfterItThatDoesNotNotify) {
  const auto rules = [](bool enabled, json actions) {
    return sdk::push::push_rules_from_content(
        {{"global",
          {{"override",
            {{{"rule_id", "!r:hs"}, {"enabled", enabled}, {"actions", std::move(actions)}}}}}}});
  };
  EXPECT_TRUE(muted_by_room_rule(rules(true, json::array()), "!r:hs"));
  EXPECT_FALSE(muted_by_room_rule(rules(false, json::array()), "!r:hs"));
  EXPECT_FALSE(muted_by_room_rule(rules(true, {"notify"}), "!r:hs"));
  EXPECT_FALSE(muted_by_room_rule(rules(true, json::array()), "!other:hs"));
}

TEST(PendingEncrypted, KeepsTheNewest200AndHandsBackOnlyWhatDecryptedInItsRoom) {
  PendingEncrypted pending;
  const auto encrypted = [](int i) {
    return json{{"type", "m.room.encrypted"},
                {"event_id", "$" + std::to_string(i)},
                {"origin_server_ts", kCutoff},
                {"content", {{"session_id", "s"}}}};
  };
  // Runs from 0 to 200 inclusive, which makes 201 events, one more than are kept. Queueing still
  // answers true when it pushes out the oldest.
  for (int i = 0; i <= 200; ++i)
    EXPECT_TRUE(pending.queue("!r:hs", encrypted(i), kCutoff));
  // The cutoff is 0 here, so the refusal points to what the event lacks: it has no type, and its
  // content has no session id.
  EXPECT_FALSE(pending.queue("!r:hs", {{"event_id", "$x"}, {"content", json::object()}}, 0));
  auto too_old = encrypted(999);
  too_old["origin_server_ts"] = 1;
  EXPECT_FALSE(pending.queue("!r:hs", too_old, kCutoff));

  // Stands in for decryption and can read three ids, of which $0 is no longer queued.
  const auto readable = [](const std::string& id) -> std::optional<std::string> {
    if (id == "$0" || id == "$1" || id == "$7")
      return "decrypted " + id;
    return std::nullopt;
  };
  // Asking for another room must hand back nothing and leave the queued events in place, as the
  // next call shows.
  EXPECT_TRUE(pending.take_decrypted("!other:hs", readable).empty());
  // $0 was pushed out by the 201st.
  EXPECT_EQ(pending.take_decrypted("!r:hs", readable),
            (std::vector<std::string>{"decrypted $1", "decrypted $7"}));
  // What was handed back has left the queue, so the same event cannot come out twice.
  EXPECT_TRUE(pending.take_decrypted("!r:hs", readable).empty());
}

TEST(AnnouncedIds, AnIdIsAnnouncedOnceUntil500LaterOnesPushedItOut) {
  AnnouncedIds ids;
  EXPECT_TRUE(ids.remember("$first"));
  EXPECT_FALSE(ids.remember("$first"));
  // With $first these 499 ids fill the capacity of 500 exactly, so nothing has been pushed out
  // yet.
  for (int i = 0; i < 499; ++i)
    ASSERT_TRUE(ids.remember("$" + std::to_string(i)));
  // A refused id keeps its old place and does not become the newest. That is why the next new id
  // pushes out $first, which can then be remembered again.
  EXPECT_FALSE(ids.remember("$first"));
  EXPECT_TRUE(ids.remember("$one more"));
  EXPECT_TRUE(ids.remember("$first"));
}

}  // namespace
}  // namespace halvorsine::notifications
