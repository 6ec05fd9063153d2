/*
 * Exercises the room store against a real database from the fixture: what a write stores, what is
 * computed from it, and what subscribers hear. The tests write through RoomStoreWriter callbacks,
 * then look at the in-memory infos, the table queries or the published changes. Several reopen the
 * store to compare memory with what the tables give back. Small builders make the events; `join`
 * and `append` wrap the common writes, and each of their calls is one committed write with its own
 * sequence number.
 */
#include "sdk/rooms/room_store.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "sdk/rooms/testing/next_item.hpp"
#include "sdk/rooms/testing/room_store_fixture.hpp"

namespace halvorsine::sdk::rooms {
namespace {

using nlohmann::json;
using testing::next_item;

// Distinct events get distinct ids: the content is part of the id.
json state(const std::string& type, const std::string& key, json content) {
  // Braced initialisers are evaluated from left to right, so the id is built from the content
  // before the last entry moves it away.
  return {{"type", type},
          {"state_key", key},
          {"event_id", "$" + type + key + content.dump()},
          {"sender", "@a:x"},
          {"content", std::move(content)}};
}

json message(const std::string& id, std::uint64_t ts) {
  // The body carries a fixed phrase that the test of the sealed file searches for in the database
  // bytes.
  return {{"type", "m.room.message"},
          {"event_id", id},
          {"sender", "@b:x"},
          {"origin_server_ts", ts},
          {"content", {{"msgtype", "m.text"}, {"body", "a recognisable secret body " + id}}}};
}

// Flattens items to short strings, so that an expected timeline with events and gaps can be
// written as one list, such as "$2", "gap:token-a", "$5".
std::vector<std::string> describe(const std::vector<TimelineItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items)
    out.push_back(item.is_gap() ? "gap:" + item.payload : item.event_id);
  return out;
}

class RoomStoreTest : public testing::RoomStoreFixture {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it. Tests that expect a
  // failing write call rooms->write themselves.
  void write(const RoomStore::WriteWork& work) {
    auto written = rooms->write(work);
    ASSERT_TRUE(written) << written.error();
  }

  // Membership and state go into one write, so a subscriber gets a single change for both. Calling
  // it again for a joined room serves to store further state.
  void join(const std::string& room_id, const json& state_events) {
    write([&](RoomStoreWriter& w) -> Expected<Unit, Error> {
      if (auto set = w.set_membership(room_id, Membership::join); !set)
        return set;
      for (const auto& event : state_events) {
        if (auto put = w.put_state_event(room_id, event); !put)
          return put;
      }
      return Unit{};
    });
  }

  // Sets the membership with every append, so the first call also creates the room. `limited` and
  // `prev_batch` stand for a sync response that left out older events.
  void append(const std::string& room_id, json events, bool limited = false,
              std::optional<std::string> prev_batch = std::nullopt) {
    write([&](RoomStoreWriter& w) -> Expected<Unit, Error> {
      if (auto set = w.set_membership(room_id, Membership::join); !set)
        return set;
      return w.append_timeline(room_id, events, limited, prev_batch);
    });
  }
};

TEST_F(RoomStoreTest, ComputesRoomInfoFromStateSummaryAndAccountData) {
  write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    const std::string room = "!r:x";
    w.set_membership(room, Membership::join);
    for (const auto& event : {
             state("m.room.create", "", {{"type", "m.space"}}),
             state("m.room.name", "", {{"name", "Garden"}}),
             state("m.room.canonical_alias", "", {{"alias", "#garden:x"}}),
             state("m.room.avatar", "", {{"url", "mxc://x/avatar"}}),
             state("m.room.topic", "", {{"topic", "Plants"}}),
             state("m.room.encryption", "", {{"algorithm", "m.megolm.v1.aes-sha2"}}),
             state("m.room.tombstone", "", {{"replacement_room", "!new:x"}}),
             state("m.room.member", "@h:x",
                   {{"membership", "join"}, {"displayname", "Hero"}, {"avatar_url", "mxc://x/h"}}),
         }) {
      if (auto put = w.put_state_event(room, event); !put)
        return put;
    }
    // One hero has a member event above and the other has none, which covers both ways of filling
    // a hero.
    w.update_summary(room, {{"m.heroes", {"@h:x", "@unknown:x"}},
                            {"m.joined_member_count", 3},
                            {"m.invited_member_count", 1}});
    w.set_unread(room, {4, 2});
    w.set_thread_unread(room, {{"$root", {1, 1}}});
    // The room is listed under two users, so both become direct targets; the extra room under @d:x
    // must not matter.
    w.put_account_data(
        {{"type", "m.direct"}, {"content", {{"@z:x", {room}}, {"@d:x", {room, "!other:x"}}}}});
    // One tag has an order and one has none, so the expected tags hold 0.5 and nullopt.
    w.put_room_account_data(
        room,
        {{"type", "m.tag"},
         {"content", {{"tags", {{"m.favourite", {{"order", 0.5}}}, {"u.work", json::object()}}}}}});
    w.put_room_account_data(room, {{"type", "m.marked_unread"}, {"content", {{"unread", true}}}});
    return w.append_timeline(room, json::array({message("$m1", 1000), message("$m2", 2000)}), false,
                             std::nullopt);
  });

  const auto info = rooms->room("!r:x");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->membership, Membership::join);
  EXPECT_EQ(info->name, "Garden");
  EXPECT_EQ(info->canonical_alias, "#garden:x");
  EXPECT_EQ(info->avatar_url, "mxc://x/avatar");
  EXPECT_EQ(info->topic, "Plants");
  EXPECT_EQ(info->room_type, "m.space");
  EXPECT_EQ(info->encryption, EncryptionState::encrypted);
  EXPECT_TRUE(info->tombstoned);
  // The users come out as @d:x, @z:x, although the event was written with @z:x first.
  EXPECT_EQ(info->direct_targets, (std::vector<std::string>{"@d:x", "@z:x"}));
  // A hero without a member event stays in the list with just the id; name and avatar are nullopt
  // rather than empty strings.
  EXPECT_EQ(info->heroes, (std::vector<RoomHero>{{"@h:x", "Hero", "mxc://x/h"},
                                                 {"@unknown:x", std::nullopt, std::nullopt}}));
  EXPECT_EQ(info->joined_member_count, 3u);
  EXPECT_EQ(info->invited_member_count, 1u);
  EXPECT_EQ(info->tags, (std::vector<RoomTag>{{"m.favourite", 0.5}, {"u.work", std::nullopt}}));
  EXPECT_TRUE(info->is_favourite);
  EXPECT_FALSE(info->is_low_priority);
  EXPECT_TRUE(info->marked_unread);
  EXPECT_EQ(info->unread, (UnreadCounts{4, 2}));
  EXPECT_EQ(info->thread_unread.at("$root"), (UnreadCounts{1, 1}));
  // Of the two messages appended, the later one, with timestamp 2000, is the latest event.
  EXPECT_EQ(info->latest_event_id, "$m2");
  EXPECT_EQ(info->latest_event_ts, 2000u);

  // The same, read back from the tables by a store opened anew.
  reopen();
  EXPECT_EQ(rooms->room("!r:x"), info);
}

// Follows one room from invite to join: the stripped state answers at first, and after the join
// the full state alone does.
TEST_F(RoomStoreTest, InvitesReadTheirStrippedStateUntilJoined) {
  write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    w.set_membership("!i:x", Membership::invite);
    return w.replace_stripped_state(
        "!i:x", json::array({state("m.room.name", "", {{"name", "Invited"}}),
                             state("m.room.member", "@me:x",
                                   {{"membership", "invite"}, {"is_direct", true}}),
                             {{"type", "m.room.topic"}}}));  // no state key: skipped
  });
  auto info = rooms->room("!i:x");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->membership, Membership::invite);
  EXPECT_EQ(info->name, "Invited");
  // Stripped state without an encryption event leaves the question open. The same absence in the
  // full state after the join gives not_encrypted.
  EXPECT_EQ(info->encryption, EncryptionState::unknown);
  EXPECT_TRUE(info->heroes.empty());  // nobody in the stripped state has joined
  const auto own = rooms->state_event("!i:x", "m.room.member", "@me:x");
  // Two layers are checked: the query succeeded, and it found an event.
  ASSERT_TRUE(own && *own);
  EXPECT_TRUE(json::parse(**own)["content"]["is_direct"].get<bool>());

  join("!i:x", json::array({state("m.room.create", "", json::object()),
                            state("m.room.member", "@me:x", {{"membership", "join"}})}));
  info = rooms->room("!i:x");
  EXPECT_EQ(info->membership, Membership::join);
  // The join stored no name event, so "Invited" would show up here if the stripped name were still
  // used.
  EXPECT_EQ(info->name, std::nullopt);  // the stripped state is gone; the full state has none
  EXPECT_EQ(info->encryption, EncryptionState::not_encrypted);
  const auto members = rooms->members("!i:x");
  ASSERT_TRUE(members);
  // The member event has neither display name nor avatar, so both fields stay empty.
  EXPECT_EQ(*members, (std::vector<RoomMember>{{"@me:x", Membership::join, {}, {}}}));
}

// Without a summary, the joined members of the stripped state stand in for the heroes.
TEST_F(RoomStoreTest, AnInviteIsNamedAfterTheJoinedMembersOfItsStrippedState) {
  write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    w.set_membership("!d:x", Membership::invite);
    return w.replace_stripped_state(
        "!d:x", json::array({state("m.room.member", "@anna:x",
                                   {{"membership", "join"},
                                    {"displayname", "Anna"},
                                    {"avatar_url", "mxc://x/anna"}}),
                             state("m.room.member", "@ben:x", {{"membership", "leave"}}),
                             state("m.room.member", "@me:x", {{"membership", "invite"}})}));
  });
  auto info = rooms->room("!d:x");
  ASSERT_TRUE(info);
  // Anna alone has joined: Ben has left and the own user is merely invited, so neither is a hero.
  EXPECT_EQ(info->heroes, (std::vector<RoomHero>{{"@anna:x", "Anna", "mxc://x/anna"}}));

  // Once joined, only the server's summary names the heroes.
  join("!d:x", json::array({state("m.room.member", "@me:x", {{"membership", "join"}})}));
  // The room has a joined member but no summary, so the list is empty and Anna is not carried over
  // from the invite.
  EXPECT_TRUE(rooms->room("!d:x")->heroes.empty());
}

TEST_F(RoomStoreTest, TimelineKeepsOrderSkipsKnownEventsAndMarksGaps) {
  append("!t:x", json::array({message("$1", 1), message("$2", 2)}));
  // Limited and with no known event, so a gap with token-a goes in between $2 and $5.
  append("!t:x", json::array({message("$5", 5), message("$6", 6)}), true, "token-a");
  append("!t:x", json::array({message("$6", 6), message("$7", 7)}));  // $6 is known
  // Limited again, but $7 is already stored: the response joins on to the cache, so token-b leaves
  // no gap and just $8 is added.
  append("!t:x", json::array({message("$7", 7), message("$8", 8)}), true, "token-b");  // no gap
  // With no event to join on to, the gap becomes the newest item.
  append("!t:x", json::array(), true, "token-c");  // a limited timeline without events

  const auto all = rooms->latest_events("!t:x", 100);
  ASSERT_TRUE(all);
  EXPECT_EQ(describe(*all), (std::vector<std::string>{"$1", "$2", "gap:token-a", "$5", "$6", "$7",
                                                      "$8", "gap:token-c"}));
  // Skipped events use up no position: neighbours lie exactly one stride apart, across gaps and
  // across separate writes.
  for (std::size_t i = 1; i < all->size(); ++i)
    EXPECT_EQ((*all)[i].position - (*all)[i - 1].position, kTimelineStride);

  // Gaps count towards the limit: three items are two events and the closing gap.
  const auto newest = rooms->latest_events("!t:x", 3);
  EXPECT_EQ(describe(*newest), (std::vector<std::string>{"$7", "$8", "gap:token-c"}));
  // Index 3 is $5, so the two items before it are $2 and the gap; $5 itself is left out.
  const auto older = rooms->events_before("!t:x", (*all)[3].position, 2);
  EXPECT_EQ(describe(*older), (std::vector<std::string>{"$2", "gap:token-a"}));
  // Nothing lies before the first item, which gives an empty list and no error.
  EXPECT_TRUE(rooms->events_before("!t:x", (*all)[0].position, 5)->empty());
  EXPECT_EQ(json::parse((*all)[0].payload)["content"]["body"], "a recognisable secret body $1");
  // The last item is a gap, yet the latest event is still $8.
  EXPECT_EQ(rooms->room("!t:x")->latest_event_id, "$8");
}

TEST_F(RoomStoreTest, ReceiptsKeepTheNewestPerUserTypeAndThread) {
  const auto receipts = [](json content) {
    return json{{"type", "m.receipt"}, {"content", std::move(content)}};
  };
  // Makes four receipts that differ in user, type or thread. @a:x has three of them, which must
  // not overwrite one another.
  write([&](RoomStoreWriter& w) -> Expected<Unit, Error> {
    w.set_membership("!r:x", Membership::join);
    return w.put_receipts(
        "!r:x", receipts({{"$1",
                           {{"m.read", {{"@a:x", {{"ts", 10}}}, {"@b:x", {{"ts", 11}}}}},
                            {"m.read.private", {{"@a:x", {{"ts", 12}}}}}}},
                          {"$t", {{"m.read", {{"@a:x", {{"ts", 13}, {"thread_id", "$root"}}}}}}}}));
  });
  // Replaces a single one: the unthreaded m.read of @a:x moves from $1 at 10 to $2 at 20.
  write([&](RoomStoreWriter& w) {
    return w.put_receipts("!r:x", receipts({{"$2", {{"m.read", {{"@a:x", {{"ts", 20}}}}}}}}));
  });
  const auto stored = rooms->receipts("!r:x");
  ASSERT_TRUE(stored);
  // The threaded receipt keeps 13 and the private one 12, although @a:x read further in the main
  // timeline. Rows come ordered by type, then thread, then user.
  EXPECT_EQ(*stored, (std::vector<Receipt>{{"m.read", "", "@a:x", "$2", 20},
                                           {"m.read", "", "@b:x", "$1", 11},
                                           {"m.read", "$root", "@a:x", "$t", 13},
                                           {"m.read.private", "", "@a:x", "$1", 12}}));
}

// Follows both streams through a good write, a failing one and one that changes state without
// changing the info, and compares what each stream reports.
TEST_F(RoomStoreTest, PublishesEachCommittedWriteOnceAndNothingOfAFailedOne) {
  auto infos = rooms->room_infos().subscribe();
  auto changes = rooms->changes().subscribe();
  // Both streams begin with a value before any write: a reset to an empty list, and changes
  // numbered 0. They are taken off first so that later reads see only the writes.
  ASSERT_EQ(next_item(infos), (VectorDiffBatch<RoomInfo>{diff::Reset<RoomInfo>{{}}}));
  ASSERT_EQ((*next_item(changes))->sequence, 0u);

  join("!a:x", json::array({state("m.room.name", "", {{"name", "A"}})}));
  auto batch = next_item(infos);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->size(), 1u);
  const auto* pushed = std::get_if<diff::PushBack<RoomInfo>>(&batch->front());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->value.name, "A");
  auto change = next_item(changes);
  EXPECT_EQ((*change)->sequence, 1u);
  EXPECT_EQ((*change)->rooms, std::set<std::string>{"!a:x"});
  EXPECT_EQ((*change)->state, std::set<std::string>{"!a:x"});

  // A write that fails half-way leaves nothing behind and publishes nothing.
  auto failed = rooms->write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    w.set_membership("!b:x", Membership::join);
    w.put_state_event("!a:x", state("m.room.name", "", {{"name", "changed"}}));
    return unexpected(Error::local("injected"));
  });
  EXPECT_FALSE(failed);
  EXPECT_FALSE(rooms->room("!b:x"));
  EXPECT_EQ(rooms->room("!a:x")->name, "A");
  // The stored text can be compared as a string because the JSON library keeps object keys sorted,
  // so equal events dump alike.
  EXPECT_EQ(*rooms->state_event("!a:x", "m.room.name", ""),
            state("m.room.name", "", {{"name", "A"}}).dump());
  // Waits briefly and expects nothing, as an absent diff can only be noticed by a timeout.
  EXPECT_FALSE(next_item(infos, std::chrono::milliseconds(20)));

  // A write that changes state but no info still publishes its changes; the list only
  // the rooms whose info changed.
  write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    // Power levels are no part of the info, so !a:x gives no diff; !c:x is new and gives the one
    // push.
    w.put_state_event("!a:x", state("m.room.power_levels", "", json::object()));
    w.set_membership("!c:x", Membership::leave);
    w.set_typing("!a:x", {"@t:x"});
    return Unit{};
  });
  batch = next_item(infos);
  ASSERT_TRUE(batch);
  ASSERT_EQ(batch->size(), 1u);
  EXPECT_EQ(std::get<diff::PushBack<RoomInfo>>(batch->front()).value.room_id, "!c:x");
  change = next_item(changes);
  // The number follows directly on 1: the failed write in between did not use one.
  EXPECT_EQ((*change)->sequence, 2u);
  EXPECT_EQ((*change)->rooms, std::set<std::string>{"!c:x"});
  // Typing reaches subscribers through the changes, even though the info of !a:x stayed the same.
  EXPECT_EQ((*change)->typing.at("!a:x"), std::vector<std::string>{"@t:x"});
}

// Writes start from the records the store keeps in memory: a failed write must leave them as
// the table has them, and a reopened store reads the same from the table.
TEST_F(RoomStoreTest, WritesStartFromTheCommittedRecordsAfterAFailedOne) {
  write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    w.set_membership("!a:x", Membership::join);
    return w.set_unread("!a:x", {4, 2});
  });
  auto failed = rooms->write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    // Changes the unread counts of a known room and then fails, so the writer has already worked
    // on a record that must not be kept.
    w.set_unread("!a:x", {9, 9});
    return unexpected(Error::local("injected"));
  });
  ASSERT_FALSE(failed);
  // Writes another field of the same record. Had the failed write left 9 and 9 in memory, they
  // would be stored here together with the member count.
  write([](RoomStoreWriter& w) -> Expected<Unit, Error> {
    return w.update_summary("!a:x", {{"m.joined_member_count", 7}});
  });
  const auto info = rooms->room("!a:x");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->unread, (UnreadCounts{4, 2}));
  EXPECT_EQ(info->joined_member_count, 7u);

  reopen();
  // The table must give back the same info, which shows that memory and disk did not drift apart.
  EXPECT_EQ(rooms->room("!a:x"), info);
}

// A follower of every change that reads nothing for longer than the ordinary subscribers may
// fall behind still gets each write, with each stored state event in write order.
TEST_F(RoomStoreTest, AFollowerOfEveryChangeMissesNoWriteHoweverFarBehind) {
  auto every = rooms->follow_every_change();
  // Two subscribers see the same writes and read nothing meanwhile, so they differ only in how
  // their queues treat a backlog.
  auto ordinary = rooms->changes().subscribe();
  ASSERT_EQ((*next_item(every))->sequence, 0u);
  // Has to be more than an ordinary subscriber may fall behind, otherwise nothing is skipped and
  // the check on `ordinary` fails.
  constexpr std::uint64_t kWrites = 300;
  // The number goes into the room name and the member's id, so each write stores two events that
  // differ from all earlier ones and none is passed over as a repeat.
  for (std::uint64_t i = 1; i <= kWrites; ++i)
    join("!a:x", json::array({state("m.room.name", "", {{"name", std::to_string(i)}}),
                              state("m.room.member", "@m" + std::to_string(i) + ":x",
                                    {{"membership", "join"}})}));
  // The ordinary subscriber skipped ahead.
  EXPECT_GT((*next_item(ordinary))->sequence, 1u);
  // Reads the backlog from write 1 on. The sequence shows that none is lost or repeated, and the
  // keys show the name before the member, as they were written.
  for (std::uint64_t i = 1; i <= kWrites; ++i) {
    const auto change = next_item(every);
    ASSERT_TRUE(change) << i;
    ASSERT_EQ((*change)->sequence, i);
    EXPECT_EQ(
        (*change)->state_events,
        (std::vector<StateEventKey>{{"!a:x", "m.room.name", ""},
                                    {"!a:x", "m.room.member", "@m" + std::to_string(i) + ":x"}}));
  }
}

// A response that repeats a state event the store holds (same id and content) changes nothing:
// no state change is reported, so nothing reads the room's state anew; a redacted copy of it
// and a new event of the same type and key are reported as before.
TEST_F(RoomStoreTest, TheSameStateEventAgainIsNoChange) {
  auto every = rooms->follow_every_change();
  ASSERT_EQ((*next_item(every))->sequence, 0u);
  // Kept as a value, so that later copies have the same event id and differ just where the test
  // changes them.
  const auto member = state("m.room.member", "@b:x", {{"membership", "join"}});
  join("!a:x", json::array({member}));
  EXPECT_EQ((*next_item(every))->state_events,
            (std::vector<StateEventKey>{{"!a:x", "m.room.member", "@b:x"}}));
  auto again = member;
  again["unsigned"] = {{"age", 1234}};  // as a later response carries it
  join("!a:x", json::array({again}));
  // The repeated write is still published, so an item arrives, but its list of state events is
  // empty.
  const auto repeated = next_item(every);
  EXPECT_TRUE((*repeated)->state_events.empty());
  EXPECT_FALSE((*repeated)->state.contains("!a:x"));
  auto redacted = member;
  // The copy keeps its id while its content changes, so an id comparison alone would miss it.
  redacted["content"] = json::object();  // the same event, redacted since
  join("!a:x", json::array({redacted}));
  EXPECT_EQ((*next_item(every))->state_events,
            (std::vector<StateEventKey>{{"!a:x", "m.room.member", "@b:x"}}));
  // Built anew with other content, so this event has an id of its own under the same type and key.
  join("!a:x", json::array({state("m.room.member", "@b:x", {{"membership", "leave"}})}));
  EXPECT_EQ((*next_item(every))->state_events,
            (std::vector<StateEventKey>{{"!a:x", "m.room.member", "@b:x"}}));
}

// Stores a message and an account-data event with the same phrase, then searches the raw database
// file for it and for two identifiers.
TEST_F(RoomStoreTest, SealsEventContentOnDisk) {
  append("!s:x", json::array({message("$1", 1)}));
  write([](RoomStoreWriter& w) {
    return w.put_account_data(
        {{"type", "m.secret"}, {"content", {{"k", "a recognisable secret body"}}}});
  });
  // Both owners are let go before the file is read, the room store first, so that the search runs
  // on a closed database.
  rooms.reset();
  account.reset();
  // Read as binary and whole, so that no byte is translated and a phrase cannot be cut by a
  // buffer's edge.
  std::ifstream in(database(), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes.find("a recognisable secret body"), std::string::npos);
  // A room id and an event type must not appear either, as the tables hold hashes in the place of
  // both.
  for (const auto* id : {"!s:x", "m.secret"})  // rows are found by keyed hashes of ids
    EXPECT_EQ(bytes.find(id), std::string::npos) << id;
}

}  // namespace
}  // namespace halvorsine::sdk::rooms
