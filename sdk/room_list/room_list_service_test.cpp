/*
 * Runs the room list service against a real room store and checks what views and snapshots show,
 * then checks the display name rules on their own. The fixture writes rooms through the store,
 * starts the service on `io` and drives that context by hand, so coroutines and handlers bound to
 * it advance only while a test runs it. Changes therefore reach a test in two steps: write to the
 * store, then run `io` for a while before looking at the result.
 */
#include "sdk/room_list/room_list_service.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <nlohmann/json.hpp>

#include "sdk/room_list/display_name.hpp"
#include "sdk/rooms/testing/room_store_fixture.hpp"

namespace halvorsine::sdk::room_list {
namespace {

using nlohmann::json;

constexpr const char* kMe = "@me:hs";

json message(const std::string& id, const std::string& sender, std::uint64_t ts) {
  return {{"event_id", id},
          {"sender", sender},
          {"type", "m.room.message"},
          {"origin_server_ts", ts},
          {"content", {{"msgtype", "m.text"}, {"body", "hello"}}}};
}

class RoomListServiceTest : public rooms::testing::RoomStoreFixture {
 protected:
  // ASSERT_TRUE leaves only this helper, not the test that called it, and needs a function
  // returning void.
  void write(const rooms::RoomStore::WriteWork& work) {
    auto written = rooms->write(work);
    ASSERT_TRUE(written) << written.error();
  }

  void join_with_messages(const std::string& room_id, json events) {
    // Membership and messages go into a single write; if setting the membership fails, the
    // messages are not tried.
    write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
      if (auto done = writer.set_membership(room_id, rooms::Membership::join); !done)
        return done;
      return writer.append_timeline(room_id, events, false, std::nullopt);
    });
  }

  std::shared_ptr<RoomListService> start_service() {
    std::shared_ptr<RoomListService> service;
    auto make = [&]() -> boost::asio::awaitable<void> {
      auto made = co_await RoomListService::create(rooms, kMe, io.get_executor());
      if (made)
        service = *made;
      else
        ADD_FAILURE() << made.error();
    };
    boost::asio::co_spawn(io, make, boost::asio::detached);
    // Loading finishes on another thread, so `io` is run in slices of 50 ms, at most 100 of them
    // or about five seconds, until the service is there. On failure the result is null, which
    // callers must check. restart is needed before a context that ran out of work can run again.
    for (int i = 0; i < 100 && !service; ++i) {
      io.run_for(std::chrono::milliseconds(50));
      io.restart();
    }
    return service;
  }

  static std::vector<std::string> ids(const std::vector<RoomListItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items)
      result.push_back(item.room_id());
    return result;
  }

  boost::asio::io_context io;
};

// The newest messages are at 100, 300 and 200, so a page of two shows !b and !c, in that order.
// !gone is left and fails the filter.
TEST_F(RoomListServiceTest, AViewSortsByRecencyCutsToItsPageAndFollowsChangesAsDiffs) {
  join_with_messages("!a:hs", json::array({message("$a1", "@b:hs", 100)}));
  join_with_messages("!b:hs", json::array({message("$b1", "@b:hs", 300)}));
  join_with_messages("!c:hs", json::array({message("$c1", "@b:hs", 200)}));
  write([](rooms::RoomStoreWriter& writer) {
    return writer.set_membership("!gone:hs", rooms::Membership::leave);
  });
  const auto service = start_service();
  ASSERT_TRUE(service);
  const auto view = service->entries(2);
  EXPECT_TRUE(view->items().empty()) << "nothing before a filter";
  view->set_filter(not_left_filter());
  EXPECT_EQ(ids(view->items()), (std::vector<std::string>{"!b:hs", "!c:hs"}));

  auto subscriber = view->subscribe();
  // It starts empty although the view already has two rooms, so the first batches must bring the
  // current list as well as later changes.
  std::vector<RoomListItem> mirror;
  // Every batch the view publishes is applied to `mirror` as it arrives, on `io`.
  std::function<void()> arm = [&] {
    // One call to next delivers one batch, so the handler has to arm itself again. The lambda
    // refers to `arm` by name, which is why it is kept in a std::function that outlives the
    // handlers run below.
    subscriber.next(boost::asio::bind_executor(
        io,
        [&](boost::system::error_code failure, std::optional<VectorDiffBatch<RoomListItem>> batch) {
          // A failure or an ended stream stops the chain, as nothing arms it again.
          if (failure || !batch)
            return;
          for (const auto& change : *batch)
            EXPECT_TRUE(apply_diff(mirror, change));
          arm();
        }));
  };
  arm();
  // Gives the follower, the blocking pool and the handler up to half a second to pass a write on.
  // Diffs are applied on the test's own thread during this call, so `mirror` needs no lock.
  const auto take_all = [&] {
    io.run_for(std::chrono::milliseconds(500));
    io.restart();
  };
  take_all();
  EXPECT_EQ(ids(mirror), (std::vector<std::string>{"!b:hs", "!c:hs"}));

  // A new message moves the oldest room to the top; the page keeps two.
  join_with_messages("!a:hs", json::array({message("$a2", "@b:hs", 400)}));
  take_all();
  // At 400, !a passes !b at 300, and !c at 200 falls off the page of two.
  EXPECT_EQ(ids(mirror), (std::vector<std::string>{"!a:hs", "!b:hs"}));
  EXPECT_EQ(mirror.front().unread.messages, 2u) << "no read receipt: both messages are unread";
  EXPECT_FALSE(mirror.front().unread.has_read_receipt);

  // The user's read receipt on the newest message leaves nothing unread.
  write([](rooms::RoomStoreWriter& writer) {
    return writer.put_receipts(
        "!a:hs",
        json{{"type", "m.receipt"}, {"content", {{"$a2", {{"m.read", {{kMe, {{"ts", 401}}}}}}}}}});
  });
  take_all();
  // The receipt write names !a without adding an event, so this also checks that receipts alone
  // cause a room to be computed again.
  EXPECT_EQ(mirror.front().unread, (ClientUnread{0, 0, 0, true}));
  EXPECT_EQ(ids(mirror), ids(view->items()));
}

TEST_F(RoomListServiceTest, ClientCountsFollowThePushRulesAndOwnMessages) {
  join_with_messages("!r:hs", json::array({message("$1", "@b:hs", 1), message("$2", kMe, 2),
                                           message("$3", "@b:hs", 3), message("$4", "@b:hs", 4)}));
  // The rules are stored before the service starts, so the first load already finds them. The one
  // rule matches on the event type and so notifies for every message.
  write([](rooms::RoomStoreWriter& writer) {
    return writer.put_account_data(json::parse(R"({"type": "m.push_rules", "content": {"global": {
      "underride": [{"rule_id": "m", "enabled": true, "actions": ["notify"],
                     "conditions": [{"kind": "event_match", "key": "type",
                                     "pattern": "m.room.message"}]}]}}})"));
  });
  const auto service = start_service();
  ASSERT_TRUE(service);
  // The snapshot holds every room without a filter or a page, so no view is needed and `io` need
  // not run again.
  const auto items = service->snapshot();
  ASSERT_TRUE(items->contains("!r:hs"));
  // Only what follows the user's own message is unread.
  EXPECT_EQ(items->at("!r:hs").unread, (ClientUnread{2, 2, 0, false}));
}

// One `info` is built up through the test, so the order of steps matters: each later source of a
// name must win while the earlier ones are still set.
TEST(RoomDisplayName, FollowsTheNamingRules) {
  rooms::RoomInfo info;
  EXPECT_EQ(room_display_name(info, kMe), std::nullopt) << "nothing known yet";
  info.heroes = {{kMe, "Me", {}}, {"@a:hs", "Anna", {}}, {"@b:hs", std::nullopt, {}}};
  // The user is left out of the heroes, and a hero without a name appears by id.
  EXPECT_EQ(room_display_name(info, kMe), "Anna and @b:hs");
  info.joined_member_count = 3;
  EXPECT_EQ(room_display_name(info, kMe), "Anna and @b:hs");
  info.joined_member_count = 6;
  // Six joined members less the user and the two named heroes leave 3 others; with three members,
  // as above, none are left to mention.
  EXPECT_EQ(room_display_name(info, kMe), "Anna, @b:hs and 3 others");
  info.joined_member_count = 1;
  // A count of 1 means only the user remains, so the heroes are named as former members.
  EXPECT_EQ(room_display_name(info, kMe), "Empty Room (was Anna and @b:hs)");
  info.heroes.clear();
  EXPECT_EQ(room_display_name(info, kMe), "Empty Room");
  info.canonical_alias = "#alias:hs";
  EXPECT_EQ(room_display_name(info, kMe), "#alias:hs");
  info.name = "Name";
  EXPECT_EQ(room_display_name(info, kMe), "Name");
}

}  // namespace
}  // namespace halvorsine::sdk::room_list
