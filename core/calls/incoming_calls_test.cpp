/*
 * Checks the pure parts of call handling, without a client, a store or a network: reading events
 * into incoming calls, remembering reported ids, matching declines to a ring, and turning
 * reactions into call events. Time is a fixed value handed to the reader, so each age and expiry
 * can be worked out exactly. Most tests start from an event that is accepted and change one thing
 * at a time, so that a rejection has a single cause.
 */
#include "core/calls/incoming_calls.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/calls/call_session_actions.hpp"

namespace halvorsine::calls {
namespace {

using records::JsonValue;

constexpr std::uint64_t kRingNow = 2'000'000'000;

// The server time lies 2 s before now, so the expected expiry shows which clock was used: one
// counted from now comes from the sender's time, one counted from 2 s earlier from the server's.
JsonValue notification(JsonValue content) {
  return {{"type", "org.matrix.msc4075.rtc.notification"},
          {"sender", "@caller:x"},
          {"event_id", "$ring"},
          {"origin_server_ts", kRingNow - 2'000},
          {"content", std::move(content)}};
}

// Reads as user @me:x on device ME, in a direct chat unless told otherwise, so a test for group
// rooms has to pass false.
std::optional<records::IncomingCall> read(const JsonValue& event, bool direct = true) {
  return incoming_call_of_event(event, "@me:x", "ME", direct, kRingNow);
}

TEST(IncomingCallOfEvent, ReadsRingsWithinTheirLifetime) {
  const auto ring = read(notification({{"notification_type", "ring"},
                                       {"sender_ts", kRingNow},
                                       {"lifetime", 90'000},
                                       {"m.call.intent", "video"}}));
  ASSERT_TRUE(ring);
  EXPECT_TRUE(ring->ring);
  EXPECT_EQ(ring->expires_at, kRingNow + 45'000);  // the lifetime is capped
  EXPECT_EQ(ring->intent, "video");
  EXPECT_EQ(ring->sender, "@caller:x");
  // Without a send time the server's time counts; without a lifetime 30 s.
  EXPECT_EQ(read(notification({{"notification_type", "ring"}}))->expires_at,
            kRingNow - 2'000 + 30'000);
  // The sender's time makes this event 31 s old, past the default 30 s, although the server time
  // alone would still make it fresh. So it also shows that the sender's time comes first.
  EXPECT_FALSE(read(notification({{"sender_ts", kRingNow - 31'000}})));
  // A ring only rings in a direct chat; a plain notification reaches any room.
  EXPECT_FALSE(read(notification({{"notification_type", "ring"}}), false));
  EXPECT_FALSE(read(notification({{"notification_type", "notification"}}), false)->ring);
  // A send time in the future counts as now: the ring cannot outlast its lifetime.
  EXPECT_EQ(read(notification({{"sender_ts", kRingNow + 3'600'000}}))->expires_at,
            kRingNow + 30'000);
  // With another sender this bare event would be reported as a plain notification, so it is the
  // sender alone that gets it rejected.
  auto own = notification({});
  own["sender"] = "@me:x";
  EXPECT_FALSE(read(own));
  auto unnamed = notification({});
  unnamed["event_id"] = "";
  EXPECT_FALSE(read(unnamed));
}

TEST(IncomingCallOfEvent, ReadsFreshMembershipsInDirectChats) {
  JsonValue membership = {{"type", "org.matrix.msc3401.call.member"},
                          {"sender", "@caller:x"},
                          {"event_id", "$m"},
                          {"origin_server_ts", kRingNow - 10'000},
                          {"content",
                           {{"application", "m.call"},
                            {"scope", "m.room"},
                            {"device_id", "D"},
                            {"m.call.intent", "video"}}}};
  const auto call = read(membership);
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->ring);
  // The event does carry the id $m, but a call read from a membership reports an empty one.
  EXPECT_EQ(call->event_id, "");
  // The event gives no lifetime and none is looked for: the expiry is the membership's time, 10 s
  // ago, plus the fixed 45 s, which leaves 35 s to ring.
  EXPECT_EQ(call->expires_at, kRingNow - 10'000 + 45'000);
  EXPECT_FALSE(read(membership, false));
  // At 50 s old the membership is past the 45 s limit, so it counts as someone already in a call
  // and not as a new ring.
  membership["origin_server_ts"] = kRingNow - 50'000;
  EXPECT_FALSE(read(membership));
}

TEST(EmittedIds, RemembersTheNewest64AndNeverAnEmptyId) {
  EmittedIds ids;
  ids.add("");
  EXPECT_FALSE(ids.contains(""));
  // These are ids $0 to $64, which is 65 and one more than is kept, so exactly the first one falls
  // out.
  for (int i = 0; i < 65; ++i)
    ids.add("$" + std::to_string(i));
  EXPECT_FALSE(ids.contains("$0"));
  EXPECT_TRUE(ids.contains("$1"));
  EXPECT_TRUE(ids.contains("$64"));
}

TEST(DeclinerOf, OnlyAnotherUsersDeclineOfTheCurrentRing) {
  const auto decline = [](const std::string& sender, const std::string& related) {
    return JsonValue{
        {"type", "org.matrix.msc4310.rtc.decline"},
        {"sender", sender},
        {"content", {{"m.relates_to", {{"event_id", related}, {"rel_type", "m.reference"}}}}}};
  };
  // The first case matches in every respect. The others each break one condition: the decliner is
  // the user, the decline points to an older ring, or no ring is under way.
  EXPECT_EQ(decliner_of(decline("@b:x", "$ring"), "$ring", "@a:x"), "@b:x");
  EXPECT_FALSE(decliner_of(decline("@a:x", "$ring"), "$ring", "@a:x"));
  EXPECT_FALSE(decliner_of(decline("@b:x", "$older"), "$ring", "@a:x"));
  EXPECT_FALSE(decliner_of(decline("@b:x", "$ring"), std::nullopt, "@a:x"));
}

TEST(ReadCallReaction, ReportsCurrentMembersOwnReactionsAndHands) {
  records::CallMember member;
  member.user_id = "@b:x";
  member.identity = "@b:x:D";
  member.membership_event_id = "$member";
  const CallMembers members = {member};
  // The same object goes into every call below, so the order matters: the redaction can only lower
  // a hand that an earlier call has raised.
  RaisedHands hands;
  const auto reaction = [](const std::string& type, const std::string& sender,
                           const std::string& related, JsonValue extra) {
    JsonValue event = {{"type", type},
                       {"sender", sender},
                       {"event_id", "$r"},
                       {"content", {{"m.relates_to", {{"event_id", related}}}}}};
    // A merge patch goes into nested objects, so an extra m.relates_to adds its key beside the
    // event_id already there. A plain assignment would replace the relation and lose the id.
    event["content"].merge_patch(extra);
    return event;
  };
  const auto emoji = read_call_reaction(
      reaction("io.element.call.reaction", "@b:x", "$member", {{"emoji", "🎉"}}), members, hands);
  ASSERT_TRUE(emoji);
  EXPECT_EQ(std::get<records::CallEvent::Reaction>(emoji->value).emoji, "🎉");
  // Someone else's reaction to B's membership, or one to a membership not in the list: nothing.
  EXPECT_FALSE(read_call_reaction(
      reaction("io.element.call.reaction", "@c:x", "$member", {{"emoji", "🎉"}}), members, hands));
  EXPECT_FALSE(read_call_reaction(
      reaction("io.element.call.reaction", "@b:x", "$gone", {{"emoji", "🎉"}}), members, hands));
  const auto hand = read_call_reaction(
      reaction("m.reaction", "@b:x", "$member", {{"m.relates_to", {{"key", "🖐"}}}}), members,
      hands);
  ASSERT_TRUE(hand);
  EXPECT_TRUE(std::get<records::CallEvent::HandRaised>(hand->value).raised);
  // The redaction names $r, the id of the event that raised the hand just before. It carries no
  // relation to the membership, so the raised hand has to be found by that id.
  const auto lowered = read_call_reaction(
      {{"type", "m.room.redaction"}, {"sender", "@b:x"}, {"redacts", "$r"}}, members, hands);
  ASSERT_TRUE(lowered);
  EXPECT_FALSE(std::get<records::CallEvent::HandRaised>(lowered->value).raised);
  // A hand raised before this run is not known: its redaction says nothing.
  EXPECT_FALSE(read_call_reaction(
      {{"type", "m.room.redaction"}, {"content", {{"redacts", "$old"}}}}, members, hands));
}

}  // namespace
}  // namespace halvorsine::calls
