/*
 * Feeds hand-built sync responses to `store_sync_response` and reads the result back from the room
 * store, the encryption inbox and the sync token. The fixture prepares the sync tables before each
 * test, and its `store` helper expects success and returns the published changes. Responses are
 * chained by their tokens: what one stores as `next_batch` has to be the `since` of the next, or
 * it is refused. Tests that expect an error or a refusal call `store_sync_response` directly,
 * because the helper would report either as a failure or a null.
 */
#include "sdk/sync/sync_response_store.hpp"

#include <gtest/gtest.h>

#include "sdk/rooms/testing/next_item.hpp"
#include "sdk/rooms/testing/room_store_fixture.hpp"
#include "sdk/store/testing/blob_literal.hpp"
#include "sdk/sync/encryption_inbox.hpp"
#include "sdk/sync/sync_token.hpp"
#include "sdk/sync/testing/sync_json.hpp"

namespace halvorsine::sdk::sync {
namespace {

using namespace testing;
using rooms::Membership;
using rooms::testing::next_item;

constexpr const char* kMe = "@me:x";

// Flattens a timeline into strings so that its order can be compared at once. A gap shows its
// payload, the `prev_batch` token: a limited timeline with `p0` begins with `gap:p0`.
std::vector<std::string> event_ids(const std::vector<rooms::TimelineItem>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items)
    ids.push_back(item.is_gap() ? "gap:" + item.payload : item.event_id);
  return ids;
}

class SyncResponseStoreTest : public rooms::testing::RoomStoreFixture {
 protected:
  void SetUp() override {
    RoomStoreFixture::SetUp();
    // Follows the base set-up, which provides `account`. Without these tables neither the token
    // nor the encryption parts could be stored.
    ASSERT_TRUE(prepare_sync_tables(*account));
  }

  // Stores the response as the next one after `since`.
  std::shared_ptr<const rooms::StoreChanges> store(const json& response,
                                                   std::optional<std::string> since) {
    auto stored = store_sync_response(*rooms, response, since, kMe);
    EXPECT_TRUE(stored) << stored.error();
    // Null stands for an error as well as for a refused token, so `ASSERT_TRUE(store(...))` rules
    // out both.
    if (!stored || !*stored)
      return nullptr;
    EXPECT_EQ((*stored)->next_batch, response["next_batch"]);
    return (*stored)->changes;
  }

  std::optional<std::string> token() { return *read_sync_token(*account); }

  // Returns the `content` of a state event, or null JSON after a recorded failure when there is
  // none, so the calling test can go on.
  json content_of(std::string_view room, std::string_view type, std::string_view key = "") {
    auto event = rooms->state_event(room, type, key);
    EXPECT_TRUE(event && *event);
    return event && *event ? json::parse(**event)["content"] : json();
  }
};

TEST_F(SyncResponseStoreTest, StoresAJoinedRoomWithEverythingSyncSends) {
  auto response = sync_response("s1");
  auto& room = joined_room(response, "!r:x");
  // The name is set here and again in the timeline, to show which one wins. The member event
  // supplies the display name `Bee` that the hero is expected to have.
  room["state"]["events"] = {state_event("m.room.name", "", {{"name", "Before"}}),
                             member_event("@b:x", "join", "Bee")};
  // Limited and with a `prev_batch`, so a gap is expected ahead of the three events.
  room["timeline"] = {{"events",
                       {message_event("$1", "@b:x", "hello", 1000),
                        state_event("m.room.name", "", {{"name", "After"}}, "$2"),
                        message_event("$3", "@b:x", "again", 3000)}},
                      {"limited", true},
                      {"prev_batch", "p0"}};
  room["summary"] = {{"m.heroes", {"@b:x"}}, {"m.joined_member_count", 2}};
  room["unread_notifications"] = {{"notification_count", 5}, {"highlight_count", 1}};
  // Leaves out the highlight count, which has to come back as 0 in the thread's `{2, 0}`.
  room["unread_thread_notifications"] = {{"$1", {{"notification_count", 2}}}};
  room["ephemeral"]["events"] = {
      {{"type", "m.receipt"}, {"content", {{"$3", {{"m.read", {{"@b:x", {{"ts", 3001}}}}}}}}}},
      {{"type", "m.typing"}, {"content", {{"user_ids", {"@b:x"}}}}}};
  room["account_data"]["events"] = {
      {{"type", "m.tag"}, {"content", {{"tags", {{"m.lowpriority", json::object()}}}}}}};
  response["account_data"] = {
      {"events", {{{"type", "m.direct"}, {"content", {{"@b:x", {"!r:x"}}}}}}}};

  const auto changes = store(response, std::nullopt);
  ASSERT_TRUE(changes);
  EXPECT_EQ(token(), "s1");

  const auto info = rooms->room("!r:x");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->membership, Membership::join);
  EXPECT_EQ(info->name, "After");  // the timeline's state event comes after the state block
  EXPECT_EQ(info->heroes.at(0).display_name, "Bee");
  EXPECT_EQ(info->joined_member_count, 2u);
  EXPECT_EQ(info->unread, (rooms::UnreadCounts{5, 1}));
  EXPECT_EQ(info->thread_unread.at("$1"), (rooms::UnreadCounts{2, 0}));
  EXPECT_TRUE(info->is_low_priority);
  EXPECT_EQ(info->direct_targets, std::vector<std::string>{"@b:x"});
  EXPECT_EQ(event_ids(*rooms->latest_events("!r:x", 10)),
            (std::vector<std::string>{"gap:p0", "$1", "$2", "$3"}));
  EXPECT_EQ(rooms->receipts("!r:x")->at(0).event_id, "$3");
  ASSERT_TRUE(rooms->account_data("m.direct").value());

  EXPECT_EQ(changes->sequence, 1u);
  EXPECT_EQ(changes->rooms, std::set<std::string>{"!r:x"});
  // The 3 matches the events of the timeline; the gap is not among them, although `latest_events`
  // above lists four items.
  EXPECT_EQ(changes->timelines.at("!r:x"), (rooms::TimelineAppend{0, 3, true}));
  EXPECT_EQ(changes->receipts, std::set<std::string>{"!r:x"});
  EXPECT_EQ(changes->typing.at("!r:x"), std::vector<std::string>{"@b:x"});
  EXPECT_EQ(changes->account_data, std::set<std::string>{"m.direct"});
  EXPECT_EQ(changes->room_account_data.at("!r:x"), std::set<std::string>{"m.tag"});
  // This test adds nothing for the encryption layer, so a response full of room data alone must
  // not raise the flag.
  EXPECT_FALSE(changes->encryption);
}

TEST_F(SyncResponseStoreTest, StateAfterStandsForTheTimelinesStateEvents) {
  auto response = sync_response("s1");
  auto& room = joined_room(response, "!r:x");
  // The topic appears only in the timeline and the name only in `state_after`, so each expectation
  // below can be traced to one block.
  room["timeline"]["events"] = {state_event("m.room.topic", "", {{"topic", "in timeline"}})};
  room["state_after"] = {{"events", {state_event("m.room.name", "", {{"name", "resolved"}})}}};
  store(response, std::nullopt);
  EXPECT_EQ(rooms->room("!r:x")->name, "resolved");
  // The topic event is kept in the timeline but does not become state. Its id comes from the
  // helper, built from the type and the empty state key, hence the dash at the end.
  EXPECT_EQ(*rooms->state_event("!r:x", "m.room.topic", ""), std::nullopt);
  EXPECT_EQ(event_ids(*rooms->latest_events("!r:x", 10)),
            std::vector<std::string>{"$state-m.room.topic-"});
}

// Takes one room through five responses, each starting from what the one before left in the store.
TEST_F(SyncResponseStoreTest, RoomsMoveBetweenMemberships) {
  struct Step {
    const char* section;
    json room;
    Membership expected;
  };
  // The order matters: the join has to find the invite's stripped state to clear it. The third and
  // fourth steps use the same `leave` section and differ in the own membership event, which alone
  // turns the second one into a ban.
  const Step steps[] = {
      {"invite",
       {{"invite_state",
         {{"events",
           {stripped_event("m.room.name", "", {{"name", "Invited"}}),
            stripped_event("m.room.member", kMe, {{"membership", "invite"}}, "@inviter:x")}}}}},
       Membership::invite},
      {"join",
       {{"state", {{"events", {state_event("m.room.create", "", json::object())}}}}},
       Membership::join},
      {"leave", {{"timeline", {{"events", {member_event(kMe, "leave")}}}}}, Membership::leave},
      {"leave",
       {{"timeline",
         {{"events",
           {state_event("m.room.member", kMe, {{"membership", "ban"}}, "$ban", "@mod:x")}}}}},
       Membership::ban},
      {"knock",
       {{"knock_state", {{"events", {stripped_event("m.room.name", "", {{"name", "Knocked"}})}}}}},
       Membership::knock},
  };
  // None for the first response, then `s1` to `s4`, since each response has to name the token
  // stored before it.
  std::optional<std::string> since;
  int batch = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.section);
    auto response = sync_response("s" + std::to_string(++batch));
    response["rooms"][step.section]["!m:x"] = step.room;
    ASSERT_TRUE(store(response, since));
    since = response["next_batch"];
    EXPECT_EQ(rooms->room("!m:x")->membership, step.expected);
    // Stripped events can be read like ordinary state: the name and the own membership event both
    // come from `invite_state`.
    if (step.expected == Membership::invite) {
      EXPECT_EQ(rooms->room("!m:x")->name, "Invited");
      EXPECT_EQ(content_of("!m:x", "m.room.member", kMe)["membership"], "invite");
    }
    if (step.expected == Membership::join) {  // the invite's stripped state is gone
      EXPECT_EQ(rooms->room("!m:x")->name, std::nullopt);
    }
  }
  // The last step is the knock, so the name comes from its `knock_state`.
  EXPECT_EQ(rooms->room("!m:x")->name, "Knocked");
}

TEST_F(SyncResponseStoreTest, KeepsWhatTheEncryptionLayerNeeds) {
  auto response = sync_response("s1");
  // The middle event has no type and is dropped, which leaves two pending events, with the
  // encrypted one at index 1.
  response["to_device"] = {{"events",
                            {{{"type", "m.room_key_request"}, {"content", {{"a", 1}}}},
                             {{"no_type", true}},
                             {{"type", "m.room.encrypted"}, {"content", {{"b", 2}}}}}}};
  response["device_lists"] = {{"changed", {"@a:x", "@b:x"}}, {"left", {"@c:x"}}};
  response["device_one_time_keys_count"] = {{"signed_curve25519", 50}};
  response["device_unused_fallback_key_types"] = {"signed_curve25519"};
  const auto changes = store(response, std::nullopt);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->encryption);

  auto events = pending_to_device_events(*account, 10);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ(json::parse(events->at(1).event_json)["type"], "m.room.encrypted");
  // Removing by the id of the first event must leave the second one pending.
  ASSERT_TRUE(remove_to_device_events(*account, events->at(0).id));
  EXPECT_EQ(pending_to_device_events(*account, 10)->size(), 1u);

  const auto lists = take_device_list_changes(*account);
  ASSERT_TRUE(lists);
  EXPECT_EQ(*lists, (std::map<std::string, DeviceListChange>{{"@a:x", DeviceListChange::changed},
                                                             {"@b:x", DeviceListChange::changed},
                                                             {"@c:x", DeviceListChange::left}}));
  // Taking the changes also clears them, so a second call finds nothing.
  EXPECT_TRUE(take_device_list_changes(*account)->empty());
  EXPECT_EQ(one_time_key_counts(*account)->at("signed_curve25519"), 50u);
  EXPECT_EQ(*unused_fallback_key_types(*account),
            std::optional(std::vector<std::string>{"signed_curve25519"}));
}

// Makes one insert fail in the middle of a response, checks that no part of the response stayed or
// was published, and then stores the same response again.
TEST_F(SyncResponseStoreTest, AFailingWriteLeavesNothingHalfWritten) {
  auto first = sync_response("s1");
  joined_room(first, "!a:x")["timeline"]["events"] = {message_event("$a1", "@b:x", "one")};
  ASSERT_TRUE(store(first, std::nullopt));
  auto infos = rooms->room_infos().subscribe();
  auto changes = rooms->changes().subscribe();
  // Takes the first item of each subscription, so that the checks after the failure look for
  // something new.
  next_item(infos);
  next_item(changes);

  // The store fails while writing the second room's timeline, after the first room and the
  // account data went in.
  ASSERT_TRUE(account->transaction([](store::StoreTransaction& tx) {
    // The table holds a hash in place of the event id, so the trigger needs the row key that the
    // store's own cipher makes of `$boom`. `RAISE(ABORT)` fails the insert with the given text,
    // which the test looks for in the error.
    const std::string sql =
        "CREATE TEMP TRIGGER fail_insert BEFORE INSERT ON room_timeline WHEN NEW.event_hash = " +
        store::testing::blob_literal(tx.cipher().row_key({"$boom"})) +
        " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;";
    return tx.connection().execute(sql.c_str());
  }));
  // Touches a known room, a new room, the account data and the to-device events, so that each kind
  // of write can be checked for leftovers.
  auto second = sync_response("s2");
  joined_room(second, "!a:x")["timeline"]["events"] = {message_event("$a2", "@b:x", "two")};
  joined_room(second, "!b:x")["timeline"]["events"] = {message_event("$boom", "@b:x", "bad")};
  second["account_data"] = {
      {"events", {{{"type", "m.ignored_user_list"}, {"content", json::object()}}}}};
  second["to_device"] = {{"events", {{{"type", "m.dummy"}, {"content", json::object()}}}}};
  const auto failed = store_sync_response(*rooms, second, "s1", kMe);
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("injected fault"), std::string::npos);

  // The token has to stay at `s1` along with the data: had it moved to `s2`, the next sync would
  // skip what was lost here.
  EXPECT_EQ(token(), "s1");
  EXPECT_EQ(event_ids(*rooms->latest_events("!a:x", 10)), std::vector<std::string>{"$a1"});
  EXPECT_FALSE(rooms->room("!b:x"));
  EXPECT_EQ(*rooms->account_data("m.ignored_user_list"), std::nullopt);
  EXPECT_TRUE(pending_to_device_events(*account, 10)->empty());
  // Waits 20 ms for an item and expects none: a write that failed must not publish changes or room
  // infos.
  EXPECT_FALSE(next_item(changes, std::chrono::milliseconds(20)));
  EXPECT_FALSE(next_item(infos, std::chrono::milliseconds(20)));

  ASSERT_TRUE(account->transaction([](store::StoreTransaction& tx) {
    return tx.connection().execute("DROP TRIGGER fail_insert");
  }));
  // The retry with `s1` is accepted because the failed attempt left the token alone.
  ASSERT_TRUE(store(second, "s1"));
  EXPECT_EQ(token(), "s2");
  EXPECT_EQ(event_ids(*rooms->latest_events("!b:x", 10)), std::vector<std::string>{"$boom"});
}

// The store is at `s1` while the late response was asked for without a token, so the two differ
// and the response is refused.
TEST_F(SyncResponseStoreTest, AResponseForAnOlderTokenIsNotStored) {
  ASSERT_TRUE(store(sync_response("s1"), std::nullopt));
  auto late = sync_response("s2-from-elsewhere");
  joined_room(late, "!r:x");
  const auto stored = store_sync_response(*rooms, late, std::nullopt, kMe);
  // A refusal is a success without a value, not an error, which lets the caller tell it from a
  // failing store.
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_FALSE(*stored);
  EXPECT_EQ(token(), "s1");
  EXPECT_FALSE(rooms->room("!r:x"));
}

// A missing token fails the whole response, while odd parts next to a valid token are skipped one
// by one.
TEST_F(SyncResponseStoreTest, BadInputGetsAClearErrorOrIsSkipped) {
  const auto missing =
      store_sync_response(*rooms, json{{"rooms", json::object()}}, std::nullopt, kMe);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("next_batch"), std::string::npos);

  auto odd = sync_response("s1");
  odd["rooms"]["invite"] = json::array();  // not an object: skipped
  // Of the three entries only `$fine` is kept: the first has no type and the last is not an
  // object.
  json timeline_events = json::array();
  timeline_events.push_back({{"event_id", "$no-type"}});
  timeline_events.push_back(message_event("$fine", "@b:x", "x"));
  timeline_events.push_back(42);
  auto& ok = odd["rooms"]["join"]["!ok:x"];
  ok["timeline"]["events"] = timeline_events;
  ok["state"]["events"] = "not an array";
  // A negative count is treated as not given, so the room has no joined count rather than a wrong
  // one.
  ok["summary"]["m.joined_member_count"] = -3;
  // Skipped before its membership is set, so no room is created for it.
  odd["rooms"]["join"]["!bad:x"] = "not an object";
  odd["account_data"] = {{"events", {{{"content", json::object()}}}}};  // no type
  // All the odd parts go in together, which shows that none of them keeps `!ok:x` from being
  // stored.
  ASSERT_TRUE(store(odd, std::nullopt));
  EXPECT_EQ(event_ids(*rooms->latest_events("!ok:x", 10)), std::vector<std::string>{"$fine"});
  EXPECT_EQ(rooms->room("!ok:x")->joined_member_count, std::nullopt);
  EXPECT_FALSE(rooms->room("!bad:x"));
}

// The token is read from the account store after `reopen`, so a new sync loop can continue with
// `s1` instead of a first sync.
TEST_F(SyncResponseStoreTest, ARestartedStoreGoesOnFromItsToken) {
  ASSERT_TRUE(store(sync_response("s1"), std::nullopt));
  reopen();
  EXPECT_EQ(token(), "s1");
}

}  // namespace
}  // namespace halvorsine::sdk::sync
