// The room list and the space lists against the run's Synapse, through the core as the page
// drives them: user A watches, user B (raw HTTP) invites, writes and makes spaces.

#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/room_list/room_list_log.hpp"
#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/list_diffs.hpp"
#include "tests/integration/two_users.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;

// A log sink that keeps what it is given, readable while the program logs.
class KeptLines : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override {
    text_.append(message.payload.data(), message.payload.size()).push_back('\n');
  }
  void flush_() override {}

 private:
  std::string text_;
};

json entry(const json& list, const std::string& id) {
  for (const auto& value : list)
    if (value.at("id") == id)
      return value;
  return nullptr;
}

class RoomList : public TwoUsers {
 protected:
  std::uint64_t sign_in_a() {
    const auto client = TwoUsers::sign_in_a();
    a_token_ = call("HalvorClient.session", args(), client).value.at("accessToken");
    return client;
  }

  // Waits until the list of `listener` has an entry for `room_id` for which `holds` is true.
  json wait_for_entry(std::uint64_t listener, const std::string& room_id,
                      const std::function<bool(const json&)>& holds) {
    json found;
    wait_until([&] {
      found = entry(apply_batches(driver_.events_for(listener)), room_id);
      return !found.is_null() && holds(found);
    });
    return found;
  }

  // B's message in `room_id`.
  std::string send_text(const std::string& room_id, const json& content) {
    return send_message(b_.access_token, room_id, content);
  }

  // A's request with the token of the program's session.
  void as_a(const std::string& method, const std::string& path, const json& body) {
    as(a_token_, method, path, body);
  }

  std::string a_token_;
};

TEST_F(RoomList, BeforeStartSyncItLogsAndSendsNothingAndItsFilterIsGone) {
  auto sink = std::make_shared<KeptLines>();
  auto& log = room_list::room_list_log();
  log.sinks().push_back(sink);
  const auto client = sign_in_a();
  const auto answer = call("HalvorClient.watchRooms", args(5000, 21), client);
  ASSERT_TRUE(answer.ok) << answer.value;
  EXPECT_TRUE(answer.value.is_null());
  const std::string failure = "room list stream failed: sync hasn't been started";
  const bool logged =
      poll_until([&] { return sink->text().find(failure) != std::string::npos; }, 30s);
  std::erase(log.sinks(), sink);
  EXPECT_TRUE(logged) << sink->text();
  EXPECT_TRUE(driver_.events_for(21).empty());
  // The stream ended: its filter has nowhere to go.
  EXPECT_EQ(call("RoomListSubscription.setFilter", args(21, json{{"kind", "all"}})).value,
            error("sdk", "this room list was cancelled"));
}

TEST_F(RoomList, OneResetOfJoinedAndInvitedRoomsThenDiffsThatFollowTheServer) {
  const auto client = sign_in_a();
  // Unnamed: the invitation is named after B, who sent it.
  const std::string invite_room = create_room(b_.access_token, {{"invite", {a_.user_id}}});
  const std::string chat =
      create_room(b_.access_token, {{"name", "Chat"}, {"preset", "public_chat"}});
  as_a("POST", test_homeserver::build_path("/_matrix/client/v3/join", {chat}), json::object());
  const std::string space_invite = create_room(
      b_.access_token,
      {{"name", "B space"}, {"invite", {a_.user_id}}, {"creation_content", {{"type", "m.space"}}}});
  const std::string own_space =
      create_room(a_token_, {{"name", "A space"}, {"creation_content", {{"type", "m.space"}}}});
  ASSERT_TRUE(call("HalvorClient.startSync", args(), client).ok);

  ASSERT_TRUE(call("HalvorClient.watchRooms", args(5000, 1), client).ok);
  wait_until([&] { return apply_batches(driver_.events_for(1)).size() == 3; });
  ASSERT_FALSE(driver_.events_for(1).empty());
  // The first event is one reset (of what the store held when the list started).
  const auto first = json::parse(driver_.events_for(1).front());
  ASSERT_EQ(first.size(), 1u) << first;
  EXPECT_EQ(first[0].at("op"), "reset");
  json list = apply_batches(driver_.events_for(1));
  EXPECT_EQ(list.size(), 3u) << list;
  EXPECT_EQ(entry(list, own_space), nullptr) << "a joined space is hidden";
  EXPECT_EQ(entry(list, space_invite).value("isInvite", false), true);
  EXPECT_EQ(entry(list, space_invite).value("isSpace", false), true);
  EXPECT_EQ(entry(list, invite_room).value("isInvite", false), true);
  EXPECT_EQ(entry(list, invite_room).value("name", ""), b_.localpart);
  EXPECT_EQ(entry(list, chat).value("name", ""), "Chat");

  // Everything after the first reset is a diff.
  const auto no_later_reset = [&] {
    const auto events = driver_.events_for(1);
    for (std::size_t i = 1; i < events.size(); ++i)
      for (const auto& diff : json::parse(events[i]))
        if (diff.at("op") == "reset")
          return false;
    return true;
  };

  // Accepting the invitation (raw HTTP) turns it into a joined room.
  as_a("POST", test_homeserver::build_path("/_matrix/client/v3/join", {invite_room}),
       json::object());
  wait_for_entry(1, invite_room, [](const json& e) { return e.at("isInvite") == false; });

  // A favourite tag set by raw HTTP comes back.
  as_a("PUT",
       test_homeserver::build_path("/_matrix/client/v3/user",
                                   {a_.user_id, "rooms", chat, "tags", "m.favourite"}),
       json::object());
  wait_for_entry(1, chat, [](const json& e) { return e.at("isFavourite") == true; });

  // B writes twice, once mentioning A: both notify, one mentions.
  send_text(chat, {{"msgtype", "m.text"}, {"body", "hello"}});
  const auto mention = send_text(
      chat,
      {{"msgtype", "m.text"}, {"body", "look"}, {"m.mentions", {{"user_ids", {a_.user_id}}}}});
  auto counted = wait_for_entry(1, chat, [](const json& e) {
    return e.at("unreadNotifications") == 2 && e.at("unreadMentions") == 1;
  });
  EXPECT_EQ(counted.at("unreadMessages"), 2);
  EXPECT_EQ(list.size(), 3u);
  const auto mentions = call("HalvorClient.unreadMentions", args(chat, 10), client);
  ASSERT_TRUE(mentions.ok) << mentions.value;
  ASSERT_EQ(mentions.value.size(), 1u) << mentions.value;
  EXPECT_EQ(mentions.value[0].at("eventId"), mention);
  EXPECT_EQ(mentions.value[0].at("sender"), b_.user_id);

  // A's read marker (raw HTTP) clears them.
  as_a("POST", test_homeserver::build_path("/_matrix/client/v3/rooms", {chat, "read_markers"}),
       {{"m.fully_read", mention}, {"m.read", mention}});
  wait_for_entry(1, chat, [](const json& e) {
    return e.at("unreadNotifications") == 0 && e.at("unreadMentions") == 0 &&
           e.at("unreadMessages") == 0;
  });
  EXPECT_TRUE(call("HalvorClient.unreadMentions", args(chat, 10), client).value.empty());

  // A muted room counts nothing, also for a mention.
  as_a("PUT", test_homeserver::build_path("/_matrix/client/v3/pushrules/global/override", {chat}),
       {{"conditions", {{{"kind", "event_match"}, {"key", "room_id"}, {"pattern", chat}}}},
        {"actions", json::array()}});
  wait_for_entry(1, chat, [](const json& e) { return e.at("notificationMode") == "mute"; });
  send_text(chat, {{"msgtype", "m.text"},
                   {"body", "still there?"},
                   {"m.mentions", {{"user_ids", {a_.user_id}}}}});
  const auto muted =
      wait_for_entry(1, chat, [](const json& e) { return e.at("unreadMessages") == 1; });
  EXPECT_EQ(muted.at("unreadNotifications"), 0);
  EXPECT_EQ(muted.at("unreadMentions"), 0);
  EXPECT_TRUE(call("HalvorClient.unreadMentions", args(chat, 10), client).value.empty());
  EXPECT_TRUE(no_later_reset());

  // A filter resets the list to the favourites.
  const auto before = driver_.events_for(1).size();
  ASSERT_TRUE(call("RoomListSubscription.setFilter", args(1, json{{"kind", "favourites"}})).ok);
  wait_until([&] { return driver_.events_for(1).size() > before; });
  const auto filtered = json::parse(driver_.events_for(1)[before]);
  ASSERT_FALSE(filtered.empty());
  EXPECT_EQ(filtered[0].at("op"), "reset");
  ASSERT_EQ(filtered[0].at("values").size(), 1u);
  EXPECT_EQ(filtered[0].at("values")[0].at("id"), chat);

  // Leaving (raw HTTP) takes the room out of the list.
  as_a("POST", test_homeserver::build_path("/_matrix/client/v3/rooms", {chat, "leave"}),
       json::object());
  wait_until([&] { return apply_batches(driver_.events_for(1)).empty(); });

  driver_.cancel(1);
  const auto cancelled = error("sdk", "this room list was cancelled");
  json refused;
  poll_until([&] {
    refused = call("RoomListSubscription.setFilter", args(1, json{{"kind", "all"}})).value;
    return refused == cancelled;
  });
  EXPECT_EQ(refused, cancelled);
}

TEST_F(RoomList, SpaceListsShowTopLevelOrEveryJoinedSpace) {
  const auto client = sign_in_a();
  const std::string parent =
      create_room(a_token_, {{"name", "Parent"}, {"creation_content", {{"type", "m.space"}}}});
  const std::string child =
      create_room(a_token_, {{"name", "Child"}, {"creation_content", {{"type", "m.space"}}}});
  as_a("PUT",
       test_homeserver::build_path("/_matrix/client/v3/rooms",
                                   {parent, "state", "m.space.child", child}),
       {{"via", {server_.server_name()}}});
  start_and_wait_synced(client);

  ASSERT_TRUE(call("HalvorClient.watchSpaces", args(31), client).ok);
  ASSERT_TRUE(call("HalvorClient.watchAllSpaces", args(32), client).ok);
  const auto ids = [&](std::uint64_t listener) {
    std::vector<std::string> found;
    for (const auto& space : apply_batches(driver_.events_for(listener)))
      found.push_back(space.at("id"));
    std::sort(found.begin(), found.end());
    return found;
  };
  wait_until([&] { return ids(31).size() == 1 && ids(32).size() == 2; });
  EXPECT_EQ(ids(31), std::vector<std::string>{parent});
  const auto top = apply_batches(driver_.events_for(31));
  EXPECT_EQ(top[0].at("name"), "Parent");
  EXPECT_EQ(top[0].at("childrenCount"), 1);
  EXPECT_EQ(top[0].at("memberCount"), 1);

  // A room that is no space changes nothing; leaving the parent makes the child top-level.
  create_room(a_token_, {{"name", "Plain"}});
  as_a("POST", test_homeserver::build_path("/_matrix/client/v3/rooms", {parent, "leave"}),
       json::object());
  wait_until([&] { return ids(31) == std::vector<std::string>{child}; });
  for (const auto& event : driver_.events_for(31)) {
    const auto batch = json::parse(event);
    ASSERT_EQ(batch.size(), 1u);
    EXPECT_EQ(batch[0].at("op"), "reset");
  }
}

}  // namespace
}  // namespace halvorsine::integration
