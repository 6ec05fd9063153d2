/*
 * Tests the unread scan on hand-built events: which ones count as mentions or notifications, and
 * where the scan stops. The helpers build events and wrap them, oldest first, with receipts and a
 * fixed set of push rules into a scan input. The tests then compare the collected event ids,
 * newest first, together with the notification count and whether a read position was found.
 */
#include "core/room_list/unread_scan.hpp"

#include <gtest/gtest.h>

namespace halvorsine::room_list {
namespace {

using nlohmann::json;

constexpr const char* kMe = "@me:hs";

// Without `ts` the event has no origin_server_ts at all, which is how the tests make an untimed
// event.
json event(const std::string& id, const std::string& sender, json content,
           std::optional<std::uint64_t> ts, const std::string& type = "m.room.message") {
  json e = {{"event_id", id}, {"sender", sender}, {"type", type}, {"content", std::move(content)}};
  if (ts)
    e["origin_server_ts"] = *ts;
  return e;
}

json text(const std::string& body) {
  return {{"msgtype", "m.text"}, {"body", body}};
}

// The body holds no keyword, so an event with this content can only be a mention through its
// m.mentions list.
json mentioning_me() {
  json content = text("hey");
  content["m.mentions"] = {{"user_ids", {kMe}}};
  return content;
}

// Push rules that notify on every message and highlight "cake".
sdk::push::PushRuleSet notify_rules() {
  // The underride rule has no conditions, so it notifies for messages the keyword rule does not
  // match. Only the keyword rule sets the highlight tweak, which is what makes "cake time" a
  // mention below.
  return sdk::push::push_rules_from_content(json::parse(R"({"global": {
    "content": [{"rule_id": "kw", "pattern": "cake", "enabled": true,
                 "actions": ["notify", {"set_tweak": "highlight"}]}],
    "underride": [{"rule_id": "all", "enabled": true, "conditions": [],
                   "actions": ["notify"]}]}})"));
}

// Events are taken in the order given, which the tests keep oldest first. The push context is set
// by default; a test that wants none resets it afterwards.
UnreadScanInput input_of(std::vector<json> events, std::vector<sdk::rooms::Receipt> receipts = {}) {
  UnreadScanInput input;
  input.own_user_id = kMe;
  for (auto& e : events)
    input.events.push_back({std::move(e), std::nullopt});
  input.receipts = std::move(receipts);
  input.rules = notify_rules();
  input.context = sdk::push::PushContext{"!r:hs", kMe, std::nullopt, 3, nullptr};
  return input;
}

// Keeps the order of the result, so comparing these ids also checks that the newest mention comes
// first.
std::vector<std::string> ids_of(const UnreadScanResult& result) {
  std::vector<std::string> ids;
  for (const auto& mention : result.mentions)
    ids.push_back(mention.event.value("event_id", ""));
  return ids;
}

// The user's own message at time 2 is the read position, so "$old" is already read. Of the replies
// only "$reply" is a mention: the fallback one is marked as falling back, and the target of
// "$uncached" is not among the events. The edit, the sticker and the encrypted event notify
// without being collected.
TEST(UnreadScan, CollectsOnlyUnreadMentionsNewestFirst) {
  json reply_to_mine = text("re");
  reply_to_mine["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$mine"}}}};
  json reply_falling_back = reply_to_mine;
  reply_falling_back["m.relates_to"]["is_falling_back"] = true;
  json reply_to_uncached = text("re");
  reply_to_uncached["m.relates_to"] = {{"m.in_reply_to", {{"event_id", "$gone"}}}};
  json edit = mentioning_me();
  edit["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", "$x"}};
  json in_thread = mentioning_me();
  in_thread["m.relates_to"] = {{"rel_type", "m.thread"}, {"event_id", "$x"}};
  json redacted = event("$redacted", "@b:hs", mentioning_me(), 20);
  redacted["unsigned"] = {{"redacted_because", json::object()}};

  const auto input = input_of({
      event("$old", "@b:hs", mentioning_me(), 1),  // older than the user's own message
      event("$mine", kMe, text("hi"), 2),
      event("$reply", "@b:hs", reply_to_mine, 3),
      event("$fallback", "@b:hs", reply_falling_back, 4),
      event("$uncached", "@b:hs", reply_to_uncached, 5),
      event("$edit", "@b:hs", edit, 6),
      event("$thread", "@b:hs", in_thread, 7),
      event("$sticker", "@b:hs", mentioning_me(), 8, "m.sticker"),
      event("$encrypted", "@b:hs", {{"ciphertext", "x"}}, 9, "m.room.encrypted"),
      redacted,
      event("$keyword", "@b:hs", text("cake time"), 21),
      event("$explicit", "@b:hs", mentioning_me(), 22),
  });
  const auto result = unread_scan(input, 10);
  EXPECT_EQ(ids_of(result), (std::vector<std::string>{"$explicit", "$keyword", "$reply"}));
  EXPECT_TRUE(result.boundary_found);
  // Every message, sticker and encrypted event after the user's message notifies, the edit
  // included; the thread reply and the redacted event do not count.
  EXPECT_EQ(result.notifications, 8u);
  EXPECT_EQ(result.mentions.front().timestamp, 22u);

  // The limit cuts the list from the old end: 0 gives no mentions, and 1 leaves just "$explicit",
  // the newest.
  EXPECT_TRUE(unread_scan(input, 0).mentions.empty());
  EXPECT_EQ(ids_of(unread_scan(input, 1)), std::vector<std::string>{"$explicit"});
}

// Covers three ways to end the scan. The untimed event hides "$a" behind it. A receipt at time 6
// for an uncached event leaves out "$a" at 5 but keeps "$b" at 9, with no boundary found. A
// receipt for the cached "$a" is a found boundary, and "$b" still counts although another user has
// read it.
TEST(UnreadScan, WithoutAReadPositionStopsAtTheReceiptTimeOrAnUntimedEvent) {
  // No receipt and no own event: everything timed counts, back to the first untimed event.
  auto input = input_of({event("$a", "@b:hs", mentioning_me(), 5),
                         event("$untimed", "@b:hs", text("x"), std::nullopt),
                         event("$c", "@b:hs", mentioning_me(), 7),
                         event("$d", "@b:hs", mentioning_me(), 8)});
  auto result = unread_scan(input, 10);
  EXPECT_FALSE(result.boundary_found);
  EXPECT_EQ(ids_of(result), (std::vector<std::string>{"$d", "$c"}));

  // A receipt for an event that is not cached still sets the time from its own timestamp.
  input =
      input_of({event("$a", "@b:hs", mentioning_me(), 5), event("$b", "@b:hs", mentioning_me(), 9)},
               {{"m.read.private", "", kMe, "$not-cached", 6}});
  result = unread_scan(input, 10);
  EXPECT_FALSE(result.boundary_found);
  EXPECT_EQ(ids_of(result), std::vector<std::string>{"$b"});

  // A receipt for a cached event is the read position; another user's receipt is not.
  input = input_of(
      {event("$a", "@b:hs", mentioning_me(), 5), event("$b", "@b:hs", mentioning_me(), 9)},
      {{"m.read", "main", kMe, "$a", std::nullopt}, {"m.read", "", "@b:hs", "$b", std::nullopt}});
  result = unread_scan(input, 10);
  EXPECT_TRUE(result.boundary_found);
  EXPECT_EQ(ids_of(result), std::vector<std::string>{"$b"});
}

// There are 250 unread messages after "$read", more than the budget. The count stops at
// kScanBudget, yet the read position behind the examined events is still reported as found.
TEST(UnreadScan, ExaminesAtMostTheNewestTwoHundredEvents) {
  std::vector<json> events = {event("$read", "@b:hs", text("x"), 1)};
  for (int i = 0; i < 250; ++i)
    events.push_back(event("$e" + std::to_string(i), "@b:hs", text("x"), 10 + i));
  const auto result =
      unread_scan(input_of(std::move(events), {{"m.read", "", kMe, "$read", std::nullopt}}), 10);
  EXPECT_TRUE(result.boundary_found);
  EXPECT_EQ(result.notifications, kScanBudget);
}

// The rules are still in the input, but without a context they are not applied: "cake" is no
// mention, and even the explicit mention adds nothing to the notification count.
TEST(UnreadScan, WithoutPushContextOnlyExplicitMentionsAndRepliesCount) {
  auto input = input_of(
      {event("$kw", "@b:hs", text("cake"), 5), event("$explicit", "@b:hs", mentioning_me(), 6)});
  input.context.reset();
  const auto result = unread_scan(input, 10);
  EXPECT_EQ(ids_of(result), std::vector<std::string>{"$explicit"});
  EXPECT_EQ(result.notifications, 0u);
}

// Negative, fractional, text and missing timestamps all read as none rather than being converted.
// This matters to the scan, which stops at an untimed event when it has no read position.
TEST(UnreadScan, ReadsOnlyUnsignedIntegerTimestamps) {
  EXPECT_EQ(event_origin_server_ts(json{{"origin_server_ts", 5}}), 5u);
  EXPECT_EQ(event_origin_server_ts(json{{"origin_server_ts", -5}}), std::nullopt);
  EXPECT_EQ(event_origin_server_ts(json{{"origin_server_ts", 5.5}}), std::nullopt);
  EXPECT_EQ(event_origin_server_ts(json{{"origin_server_ts", "5"}}), std::nullopt);
  EXPECT_EQ(event_origin_server_ts(json::object()), std::nullopt);
}

}  // namespace
}  // namespace halvorsine::room_list
