// An open room timeline through a flood of messages while the access token keeps expiring: the
// history it held stays held, and going back from it reaches the room's creation, however the
// messages came in (one sync at a time, or a sync that could only carry the newest of them).

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/private_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/list_diffs.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::PrivateHomeserver;
using test_homeserver::RegisteredUser;

constexpr auto kFloodTokenLifetime = 2s;
constexpr std::string_view kFloodRefreshRequest = "POST /_matrix/client/v3/refresh";
constexpr int kFlood = 300;

// The first event entry of `list` (past the timeline start and date dividers); null when none.
json first_event(const json& list) {
  for (const auto& entry : list)
    if (entry.at("kind") == "event")
      return entry;
  return nullptr;
}

bool is_creation(const json& entry) {
  return !entry.is_null() && entry.at("content").value("eventType", "") == "m.room.create";
}

class TimelineFlood : public CoreFixture {
 protected:
  TimelineFlood() : homeserver_({kFloodTokenLifetime}) {}

  const test_homeserver::TestHomeserver& server() const { return homeserver_.server(); }

  json as(const std::string& token, const std::string& method, const std::string& target,
          const json& body = json::object()) {
    const auto response = server().request(method, target, token, body);
    EXPECT_EQ(response.status, 200u) << method << " " << target << ": " << response.body;
    return response.json();
  }

  void say(const std::string& body) {
    const auto path = test_homeserver::build_path(
        "/_matrix/client/v3/rooms",
        {room_, "send", "m.room.message", "t" + std::to_string(++transactions_)});
    as(b_.access_token, "PUT", path, {{"msgtype", "m.text"}, {"body", body}});
  }

  void start_sync() {
    const auto started = call("HalvorClient.startSync", args(), client_);
    ASSERT_TRUE(started.ok) << started.value;
  }

  void stop_sync() {
    const auto stopped = call("HalvorClient.stopSync", args(), client_);
    ASSERT_TRUE(stopped.ok) << stopped.value;
  }

  // The list the watch has built so far; every list on the way is checked: a timeline start is
  // shown only right before the room's creation.
  json watched_list() {
    const auto batches = driver_.events_for(kWatch);
    for (; applied_ < batches.size(); ++applied_) {
      apply_batch(list_, batches[applied_]);
      if (!list_.empty() && list_.front().at("kind") == "timelineStart") {
        EXPECT_TRUE(is_creation(first_event(list_)))
            << "start shown before " << first_event(list_) << " after batch " << applied_;
      }
    }
    return list_;
  }

  json wait_for_body(const std::string& body) {
    json list;
    const bool shown = poll_until(
        [&] {
          list = watched_list();
          const auto bodies = message_bodies(list);
          return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
        },
        120s);
    EXPECT_TRUE(shown) << body << " never showed";
    return list;
  }

  static constexpr std::uint64_t kWatch = 1;
  static constexpr std::uint64_t kLoadState = 2;
  PrivateHomeserver homeserver_;
  RegisteredUser a_;
  RegisteredUser b_;
  std::string room_;
  std::uint64_t client_ = 0;
  int transactions_ = 0;
  json list_ = json::array();
  std::size_t applied_ = 0;
};

TEST_F(TimelineFlood, HistoryStaysReachableToTheRoomsCreationAfterAFloodAndTokenRenewals) {
  a_ = server().register_user();
  b_ = server().register_user();
  room_ = as(b_.access_token, "POST", "/_matrix/client/v3/createRoom",
             {{"name", "Busy"}, {"preset", "public_chat"}})
              .value("room_id", "");
  as(a_.access_token, "POST", test_homeserver::build_path("/_matrix/client/v3/join", {room_}));
  say("welcome");

  client_ = handle_of(call(
      "HalvorClient.loginPassword",
      args(server().base_url(), a_.user_id, a_.password, "Halvorsine test", store_config("a"))));
  start_sync();
  ASSERT_TRUE(call("HalvorClient.watchLoadState", args(kLoadState), client_).ok);
  ASSERT_TRUE(poll_until([&] {
    for (const auto& event : driver_.events_for(kLoadState))
      if (json::parse(event) == "synced")
        return true;
    return false;
  }));
  const auto opened = call("HalvorClient.timelineOf", args(room_, json{{"type", "main"}}), client_);
  ASSERT_TRUE(opened.ok) << opened.value;
  const auto timeline = opened.value.at("$handle").get<std::uint64_t>();
  ASSERT_TRUE(call("RoomTimeline.watch", args(kWatch), timeline).ok);
  wait_for_body("welcome");

  // The room is young: its first page reaches its start, as the page asks for it on opening.
  const auto first_page = call("RoomTimeline.paginateBack", args(30), timeline);
  ASSERT_TRUE(first_page.ok) << first_page.value;
  ASSERT_EQ(first_page.value, true);
  ASSERT_TRUE(poll_until([&] { return is_creation(first_event(watched_list())); }));

  // The flood: one part while A syncs along, one while A's sync is held (as a token renewal
  // holds it), so that the next sync carries only the newest messages and leaves a gap.
  const auto refreshes_before = homeserver_.logged_requests(kFloodRefreshRequest);
  int sent = 0;
  while (sent < kFlood / 2)
    say("flood " + std::to_string(++sent));
  wait_for_body("flood " + std::to_string(sent));
  stop_sync();
  while (sent < kFlood * 2 / 3)
    say("flood " + std::to_string(++sent));
  start_sync();
  while (sent < kFlood)
    say("flood " + std::to_string(++sent));
  json list = wait_for_body("flood " + std::to_string(kFlood));
  EXPECT_GT(homeserver_.logged_requests(kFloodRefreshRequest), refreshes_before)
      << "the access token was never renewed during the flood";

  // What the timeline held stays held: it answered that the start was reached, so its list
  // still begins with the room's creation, and the flood is there without a hole.
  EXPECT_TRUE(is_creation(first_event(list))) << "the list now begins at " << first_event(list);
  std::vector<std::string> expected{"welcome"};
  for (int i = 1; i <= kFlood; ++i)
    expected.push_back("flood " + std::to_string(i));
  EXPECT_EQ(message_bodies(list), expected);

  // Going back answers the start only once the creation is loaded, and loses nothing.
  bool reached = false;
  for (int step = 0; step < 40 && !reached; ++step) {
    const auto answer = call("RoomTimeline.paginateBack", args(30), timeline);
    ASSERT_TRUE(answer.ok) << answer.value;
    reached = answer.value.get<bool>();
    if (reached) {
      EXPECT_TRUE(poll_until([&] { return is_creation(first_event(watched_list())); }));
    }
  }
  ASSERT_TRUE(reached);
  poll_until([&] { return message_bodies(watched_list()) == expected; });
  list = watched_list();
  EXPECT_TRUE(is_creation(first_event(list))) << first_event(list);
  EXPECT_EQ(message_bodies(list), expected);
  stop_sync();
}

}  // namespace
}  // namespace halvorsine::integration
