/*
 * Checks the counts a room store keeps, by writing through the store and reading the stored counts
 * back. `start_counting` names the user to count for, and the writing helpers each run one write,
 * so a test sees the counts as they stand after it. The first tests pin down exact numbers for
 * receipts, state, push rules, relations, decryption and membership. The last one compares the
 * kept counts with a fresh `count_room` after each step of a repeatable random run.
 */
#include "sdk/room_list/room_counting.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "sdk/push/push_rules.hpp"
#include "sdk/rooms/testing/room_store_fixture.hpp"

namespace halvorsine::sdk::room_list {
namespace {

using nlohmann::json;

// The mention rule in `push_rules` spells this id out in its JSON text, so the two must change
// together.
constexpr const char* kMe = "@me:hs";

// `extra` is merged into the content key by key: it can add `m.mentions` or replace the default
// body.
json message(const std::string& id, const std::string& sender, std::uint64_t ts,
             json extra = json::object()) {
  json content = {{"msgtype", "m.text"}, {"body", "hello"}};
  content.update(extra);
  return {{"event_id", id},
          {"sender", sender},
          {"type", "m.room.message"},
          {"origin_server_ts", ts},
          {"content", std::move(content)}};
}

// The braces around the id make a one-element array, which the `event_property_contains` condition
// looks into.
json mentioning_me() {
  return {{"m.mentions", {{"user_ids", {kMe}}}}};
}

// Messages notify; a message that lists the user in `m.mentions` highlights; encrypted events
// notify.
json push_rules(bool messages_notify = true) {
  json rules = json::parse(R"({"type": "m.push_rules", "content": {"global": {
    "override": [
      {"rule_id": ".m.rule.is_user_mention", "enabled": true,
       "conditions": [{"kind": "event_property_contains", "key": "content.m\\.mentions.user_ids",
                       "value": "@me:hs"}],
       "actions": ["notify", {"set_tweak": "highlight"}]}],
    "underride": [
      {"rule_id": ".m.rule.encrypted", "enabled": true,
       "conditions": [{"kind": "event_match", "key": "type", "pattern": "m.room.encrypted"}],
       "actions": ["notify"]},
      {"rule_id": ".m.rule.message", "enabled": true,
       "conditions": [{"kind": "event_match", "key": "type", "pattern": "m.room.message"}],
       "actions": ["notify"]}]}}})");
  // Index 1 is the message rule, so the order of the underride list matters here. With its actions
  // emptied, plain messages stop notifying while mentions and encrypted events go on doing so.
  if (!messages_notify)
    rules["content"]["global"]["underride"][1]["actions"] = json::array();
  return rules;
}

// The content nests event id, receipt type and user, in that order. The receipt is the user's own
// and carries no thread, so it can move the read position.
json read_receipt(const std::string& event_id) {
  return {{"type", "m.receipt"}, {"content", {{event_id, {{"m.read", {{kMe, {{"ts", 1}}}}}}}}}};
}

class RoomCountingTest : public rooms::testing::RoomStoreFixture {
 protected:
  // A fatal assertion ends only the function it stands in, so after a failed write the calling
  // test still runs on.
  void write(const rooms::RoomStore::WriteWork& work) {
    auto written = rooms->write(work);
    ASSERT_TRUE(written) << written.error();
  }

  // Membership and events go into one write. Tests call this again for a room already joined just
  // to append more events.
  void join_with(const std::string& room_id, json events) {
    write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
      if (auto done = writer.set_membership(room_id, rooms::Membership::join); !done)
        return done;
      return writer.append_timeline(room_id, events, false, std::nullopt);
    });
  }

  void put(const json& account_data) {
    write([&](rooms::RoomStoreWriter& writer) { return writer.put_account_data(account_data); });
  }

  void receipt(const std::string& room_id, const std::string& event_id) {
    write([&](rooms::RoomStoreWriter& writer) {
      return writer.put_receipts(room_id, read_receipt(event_id));
    });
  }

  // A room without counts fails the test but yields default counts, so the checks that follow can
  // still run and report.
  rooms::RoomCounts counts(const std::string& room_id) {
    auto found = rooms->counts(room_id);
    EXPECT_TRUE(found) << room_id << " has no counts";
    return found.value_or(rooms::RoomCounts{});
  }

  void start_counting() {
    auto kept = rooms->keep_counts_for(kMe);
    ASSERT_TRUE(kept) << kept.error();
  }
};

// The receipts move the read position through three events: without one all three are unread,
// `$a1` leaves the two after it, and `$a3` leaves none.
TEST_F(RoomCountingTest, AMovedReadReceiptRecountsItsRoomOnly) {
  start_counting();
  put(push_rules());
  join_with("!a:hs", json::array({message("$a1", "@b:hs", 1), message("$a2", "@b:hs", 2),
                                  message("$a3", "@b:hs", 3, mentioning_me())}));
  join_with("!b:hs", json::array({message("$b1", "@b:hs", 5)}));
  auto a = counts("!a:hs");
  EXPECT_EQ(a.unread.messages, 3u);
  EXPECT_EQ(a.unread.notifications, 3u);
  EXPECT_EQ(a.unread.mentions, 1u);
  EXPECT_FALSE(a.unread.has_read_receipt);
  EXPECT_TRUE(a.scanned);
  EXPECT_EQ(a.scan_mentions, 1u);
  // There is neither a receipt nor an event of the user yet, so no read position can be found.
  EXPECT_FALSE(a.boundary_found);
  EXPECT_EQ(a.recent_activity, 3u);
  // Taken before the receipts, which name only the other room, and compared as a whole at the end.
  const auto b = counts("!b:hs");

  receipt("!a:hs", "$a1");
  a = counts("!a:hs");
  EXPECT_EQ(a.unread.messages, 2u);
  EXPECT_TRUE(a.unread.has_read_receipt);
  EXPECT_TRUE(a.boundary_found);
  EXPECT_EQ(a.scan_notifications, 2u);
  EXPECT_EQ(a.scan_mentions, 1u);

  // `count_room` returns early once no message is unread and a receipt was matched, which leaves
  // `scanned` at false.
  receipt("!a:hs", "$a3");
  a = counts("!a:hs");
  EXPECT_EQ(a.unread.messages, 0u);
  EXPECT_EQ(a.unread.mentions, 0u);
  EXPECT_FALSE(a.scanned) << "a room read to its end needs no deeper look";
  EXPECT_EQ(counts("!b:hs"), b);
}

// Only the state a count reads recounts a room: the user's own member event (its display name
// is what mentions by name match), not the member events of others.
TEST_F(RoomCountingTest, TheOwnDisplayNameRecountsItsRoomOtherStateDoesNot) {
  start_counting();
  json rules = push_rules();
  rules["content"]["global"]["override"].push_back(
      {{"rule_id", ".m.rule.contains_display_name"},
       {"enabled", true},
       {"conditions", {{{"kind", "contains_display_name"}}}},
       {"actions", {"notify", {{"set_tweak", "highlight"}}}}});
  put(rules);
  // The body contains the name before any member event does, so only the later state writes can
  // turn this message into a mention.
  join_with("!a:hs", json::array({message("$a1", "@b:hs", 1, {{"body", "hello Maxi"}})}));
  // The state key equals the sender, and the event id is built from user and name, so the two
  // member events below have different ids.
  const auto member = [](const std::string& user, const std::string& name) {
    return json{
        {"type", "m.room.member"}, {"state_key", user},
        {"sender", user},          {"event_id", "$m" + user + name},
        {"origin_server_ts", 2},   {"content", {{"membership", "join"}, {"displayname", name}}}};
  };
  const auto put_state = [&](const json& event) {
    write([&](rooms::RoomStoreWriter& writer) { return writer.put_state_event("!a:hs", event); });
  };
  EXPECT_EQ(counts("!a:hs").unread.mentions, 0u);

  put_state(member("@b:hs", "Maxi"));
  EXPECT_EQ(counts("!a:hs").unread.mentions, 0u) << "another member's name mentions no one";

  // The message was stored before the name was known; the mention going from 0 to 1 shows that
  // stored events are evaluated again.
  put_state(member(kMe, "Maxi"));
  const auto named = counts("!a:hs");
  EXPECT_EQ(named.unread.mentions, 1u);
  EXPECT_EQ(named.scan_mentions, 1u);

  // The receipt names the room's only message: if it were taken for the user's own, the unread
  // count would drop to 0.
  write([&](rooms::RoomStoreWriter& writer) {
    return writer.put_receipts(
        "!a:hs",
        {{"type", "m.receipt"}, {"content", {{"$a1", {{"m.read", {{"@b:hs", {{"ts", 3}}}}}}}}}});
  });
  EXPECT_EQ(counts("!a:hs"), named) << "another user's receipt leaves the user's counts";
}

TEST_F(RoomCountingTest, ChangedPushRulesRecountEveryRoomFromItsStoredEvents) {
  start_counting();
  put(push_rules());
  join_with("!a:hs", json::array({message("$a1", "@b:hs", 1), message("$a2", "@b:hs", 2)}));
  join_with("!b:hs", json::array({message("$b1", "@b:hs", 3, mentioning_me())}));
  EXPECT_EQ(counts("!a:hs").unread.notifications, 2u);
  EXPECT_EQ(counts("!b:hs").unread.notifications, 1u);

  // Only the message rule loses its actions. The event in `!b:hs` still matches the mention
  // override, so its notification and its mention both stay at 1.
  put(push_rules(false));
  EXPECT_EQ(counts("!a:hs").unread.notifications, 0u);
  EXPECT_EQ(counts("!a:hs").scan_notifications, 0u);
  EXPECT_EQ(counts("!b:hs").unread.notifications, 1u) << "a mention still notifies";
  EXPECT_EQ(counts("!b:hs").scan_mentions, 1u);
}

TEST_F(RoomCountingTest, EditsThreadRepliesAndRedactedMessagesNeverMention) {
  start_counting();
  put(push_rules());
  // The edit, the thread reply and the redacted message all carry the mention, so a count of zero
  // can only come from what sets them apart, not from a rule that failed to match.
  json edit = message("$edit", "@b:hs", 2, mentioning_me());
  edit["content"]["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", "$plain"}};
  json thread = message("$thread", "@b:hs", 3, mentioning_me());
  thread["content"]["m.relates_to"] = {{"rel_type", "m.thread"}, {"event_id", "$plain"}};
  json redacted = message("$redacted", "@b:hs", 4, mentioning_me());
  // The content stays in place; only `redacted_because` marks the message as redacted.
  redacted["unsigned"] = {{"redacted_because", {{"type", "m.room.redaction"}}}};
  join_with("!r:hs", json::array({message("$plain", "@b:hs", 1), edit, thread, redacted}));
  const auto r = counts("!r:hs");
  EXPECT_EQ(r.scan_mentions, 0u);
  // The deeper look differs here from `count_client_unread`, which skips edits before the push
  // rules are evaluated.
  EXPECT_EQ(r.scan_notifications, 2u) << "the plain message, and the edit, which still notifies";
}

TEST_F(RoomCountingTest, AnEncryptedMessageMentionsOnceItIsDecrypted) {
  start_counting();
  put(push_rules());
  // The content lists no mentions, so the event can match only the encrypted rule, which notifies
  // without a highlight.
  const json encrypted = {{"event_id", "$e"},
                          {"sender", "@b:hs"},
                          {"type", "m.room.encrypted"},
                          {"origin_server_ts", 7},
                          {"content", {{"algorithm", "m.megolm.v1.aes-sha2"}}}};
  join_with("!e:hs", json::array({encrypted}));
  auto e = counts("!e:hs");
  EXPECT_EQ(e.unread.messages, 1u);
  EXPECT_EQ(e.unread.notifications, 1u);
  EXPECT_EQ(e.scan_mentions, 0u);

  // The decrypted text keeps the event id and time. It takes the place of the cached event, so the
  // message count must stay at 1 while the mention appears.
  const auto decrypted = message("$e", "@b:hs", 7, mentioning_me()).dump();
  write([&](rooms::RoomStoreWriter& writer) {
    return writer.rewrite_cached_event("!e:hs", "$e", decrypted);
  });
  e = counts("!e:hs");
  EXPECT_EQ(e.unread.messages, 1u);
  EXPECT_EQ(e.unread.mentions, 1u);
  EXPECT_EQ(e.scan_mentions, 1u);
}

// Events are written before there is a user to count for, so the first counts must come from what
// is already stored.
TEST_F(RoomCountingTest, AStoreWithoutCountsIsCountedOnceAndKeepsCountingAfterReopening) {
  put(push_rules());
  join_with("!a:hs", json::array({message("$a1", "@b:hs", 1)}));
  EXPECT_FALSE(rooms->counts("!a:hs")) << "nobody to count for yet";

  start_counting();
  EXPECT_EQ(counts("!a:hs").unread.messages, 1u);

  reopen();
  EXPECT_EQ(counts("!a:hs").unread.messages, 1u) << "read back, not counted again";
  // `start_counting` is not called again after reopening, so the count reaches 2 only if the store
  // kept the user id.
  join_with("!a:hs", json::array({message("$a2", "@b:hs", 2)}));
  EXPECT_EQ(counts("!a:hs").unread.messages, 2u) << "the store remembers whom it counts for";
  EXPECT_EQ(counts("!a:hs").recent_activity, 2u);

  // Counting for someone else starts over.
  ASSERT_TRUE(rooms->keep_counts_for("@other:hs"));
  // Both events come from `@b:hs`, so they are unread for the new user as well.
  EXPECT_EQ(counts("!a:hs").unread.messages, 2u);
  // The helper writes a receipt of `kMe`, which would clear both messages if counts were still
  // kept for that user.
  receipt("!a:hs", "$a2");
  EXPECT_EQ(counts("!a:hs").unread.messages, 2u) << "the receipt is not the other user's";
}

TEST_F(RoomCountingTest, ARoomNotJoinedHasOnlyItsLastActivity) {
  start_counting();
  write([](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
    if (auto done = writer.set_membership("!l:hs", rooms::Membership::leave); !done)
      return done;
    return writer.append_timeline("!l:hs", json::array({message("$l1", "@b:hs", 9)}), false,
                                  std::nullopt);
  });
  // Comparing with default counts that hold just the time also checks that nothing was counted as
  // unread and no deeper look was taken.
  rooms::RoomCounts only_activity;
  only_activity.recent_activity = 9u;
  EXPECT_EQ(counts("!l:hs"), only_activity);
}

}  // namespace
}  // namespace halvorsine::sdk::room_list

namespace halvorsine::sdk::room_list {
namespace {

// Rooms that only receive new events are counted from those events and their earlier counts;
// whatever arrives, the counts must be those of a count over every cached event.
TEST_F(RoomCountingTest, CountsKeptFromNewEventsEqualACountOfTheCachedEvents) {
  start_counting();
  const json rules = push_rules();
  put(rules);
  // Parsed from the same event the store was given, so the kept counts and the comparison count
  // follow the same rules.
  const auto rule_set = push::push_rules_from_event(rules.dump());
  const std::vector<std::string> room_ids = {"!a:hs", "!b:hs", "!c:hs"};
  // The fixed seed makes the run repeatable, so a failing step number leads to the same sequence
  // of writes again.
  std::mt19937 random(18);
  std::map<std::string, std::vector<std::string>> cached;  // event ids by room
  // Shared by all rooms and both event makers: ids stay unique, and times rise in the order the
  // events are made.
  std::uint64_t serial = 0;

  // One new event of a random kind; the kinds are those the counts treat apart.
  const auto next_event = [&](const std::string& room_id) {
    ++serial;
    const std::string id = "$" + std::to_string(serial);
    const auto& earlier = cached[room_id];
    // The first event of a room has nothing earlier to point at, so a relation then names the
    // event itself.
    const std::string target = earlier.empty() ? id : earlier[random() % earlier.size()];
    json event = message(id, "@b:hs", 100 + serial);
    // The values 0 to 6 each give one special kind; 7, 8 and 9 keep the plain message, about three
    // in ten.
    switch (random() % 10) {
      // An event of the user moves the read position, so earlier counts cannot simply be added to.
      case 0:
        event = message(id, kMe, 100 + serial);
        break;
      case 1:
        event = message(id, "@b:hs", 100 + serial, mentioning_me());
        break;
      case 2:
        event["content"]["m.relates_to"] = {{"rel_type", "m.replace"}, {"event_id", target}};
        break;
      case 3:
        event["content"]["m.relates_to"] = {{"rel_type", "m.thread"}, {"event_id", target}};
        break;
      // A reply may mention the user through the message it answers, which the new event alone
      // does not tell; `count_appended` gives none for it.
      case 4:
        event["content"]["m.relates_to"] = {{"m.in_reply_to", {{"event_id", target}}}};
        break;
      case 5:
        event["type"] = "m.reaction";
        break;
      case 6:
        // Without a time the event cannot set the last activity, which then has to come from an
        // older one.
        event.erase("origin_server_ts");
        break;
      default:
        break;
    }
    cached[room_id].push_back(id);
    return event;
  };

  const auto expect_full_count = [&](const std::string& room_id, const std::string& when) {
    auto full = std::optional<rooms::RoomCounts>();
    auto counted = account->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
      // No member count is passed, which is harmless to the comparison because none of the rules
      // in use asks for it.
      auto counts = count_room(tx, room_id, std::nullopt, rule_set, kMe);
      if (!counts)
        return unexpected(std::move(counts.error()));
      full = *counts;
      return Unit{};
    });
    // Leaves the helper before `full` is read, since it is still empty when the count failed.
    ASSERT_TRUE(counted) << counted.error();
    ASSERT_EQ(counts(room_id), *full) << when << " in " << room_id;
  };
  // Makes plain messages of another user, each of which could be counted alone. The `$x` prefix
  // keeps their ids apart from those of `next_event`.
  const auto others_messages = [&](int count) {
    json events = json::array();
    for (int i = 0; i < count; ++i, ++serial)
      events.push_back(message("$x" + std::to_string(serial), "@b:hs", 100 + serial));
    return events;
  };

  // A room that outgrows the events a count reads: the oldest unread ones leave the count.
  join_with("!long:hs", others_messages(199));
  // This makes 204 cached events, over the window of 200. Adding 5 to the earlier 199 would give
  // 204 unread messages, while a full count reads the newest 200 and finds 200.
  join_with("!long:hs", others_messages(5));
  expect_full_count("!long:hs", "past the count's window");
  // The user's receipt names an event the room does not cache and is newer than every event:
  // the deeper look stops at its time.
  join_with("!late:hs", others_messages(3));
  write([&](rooms::RoomStoreWriter& writer) {
    return writer.put_receipts(
        "!late:hs", {{"type", "m.receipt"},
                     {"content", {{"$uncached", {{"m.read", {{kMe, {{"ts", 1'000'000}}}}}}}}}});
  });
  // Nothing in these two messages hints at the receipt: they are another user's, have times and
  // are named by no receipt. The kept counts are right only if the receipt itself is taken into
  // account.
  join_with("!late:hs", others_messages(2));
  expect_full_count("!late:hs", "after a receipt for an uncached event");

  for (int step = 0; step < 300; ++step) {
    const auto& room_id = room_ids[random() % room_ids.size()];
    const auto action = random() % 10;
    // Actions 0 and 2 name a cached event, so in a room that has none they fall through to the
    // last branch and append instead. The receipt may name an older event than an earlier one did.
    if (action == 0 && !cached[room_id].empty()) {
      receipt(room_id, cached[room_id][random() % cached[room_id].size()]);
    } else if (action == 1) {
      // A receipt for an event the room does not cache, read "later" than every cached event.
      write([&](rooms::RoomStoreWriter& writer) {
        return writer.put_receipts(
            room_id, {{"type", "m.receipt"},
                      {"content", {{"$uncached", {{"m.read", {{kMe, {{"ts", 1'000'000}}}}}}}}}});
      });
    } else if (action == 2 && !cached[room_id].empty()) {
      // Another user's receipt for the newest event must leave the counts as they are.
      write([&](rooms::RoomStoreWriter& writer) {
        return writer.put_receipts(
            room_id,
            {{"type", "m.receipt"},
             {"content", {{cached[room_id].back(), {{"m.read", {{"@b:hs", {{"ts", 1}}}}}}}}}});
      });
    } else {
      // Now and then a long batch, so that a room outgrows the events a count reads.
      const auto count = step % 20 == 19 ? 120 : 1 + random() % 3;
      // Steps 19, 39 and so on up to 299 use 120 events, the others 1 to 3. Two long batches in
      // the same room already exceed the 200 events a count reads.
      json events = json::array();
      for (std::uint64_t i = 0; i < count; ++i)
        events.push_back(next_event(room_id));
      // The batch goes in as one write and may mix kinds, so a single reply or event of the user
      // among them rules out counting the whole batch from its new events alone.
      join_with(room_id, std::move(events));
    }
    // Checked after every step, receipts included, so a difference shows at the write that caused
    // it and is not carried along.
    expect_full_count(room_id, "step " + std::to_string(step));
  }
}

}  // namespace
}  // namespace halvorsine::sdk::room_list
