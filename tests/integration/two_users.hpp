#pragma once

// What the tests that need two users start from: user A, whom the program signs in, and user B,
// who talks to the server by raw HTTP; both registered on the run's Synapse.

#include <cstdint>
#include <string>

#include "tests/homeserver/path_encoding.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {

class TwoUsers : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    a_ = server_.register_user();
    b_ = server_.register_user();
  }

  // A signed in through the core, as the page does, over the store "a".
  std::uint64_t sign_in_a() {
    return handle_of(call(
        "HalvorClient.loginPassword",
        args(server_.base_url(), a_.user_id, a_.password, "Halvorsine test", store_config("a"))));
  }

  // Starts the client's sync and waits until its load state (on `listener`) says synced.
  void start_and_wait_synced(std::uint64_t client, std::uint64_t listener = 900) {
    ASSERT_TRUE(call("HalvorClient.startSync", args(), client).ok);
    ASSERT_TRUE(call("HalvorClient.watchLoadState", args(listener), client).ok);
    wait_until([&] {
      for (const auto& event : driver_.events_for(listener))
        if (json::parse(event) == "synced")
          return true;
      return false;
    });
  }

  // Waits (up to a minute) until `done` holds; fails the test when it never does.
  void wait_until(const std::function<bool()>& done) {
    if (!poll_until(done))
      ADD_FAILURE() << "timed out";
  }

  // A request by raw HTTP with `token`; fails the test unless the server accepts it.
  json as(const std::string& token, const std::string& method, const std::string& target,
          const json& body = json::object()) {
    const auto response = server_.request(method, target, token, body);
    EXPECT_EQ(response.status, 200u) << method << " " << target << ": " << response.body;
    return response.json();
  }

  // The main timeline of `room`, watched on `listener`.
  std::uint64_t watched_timeline(std::uint64_t client, const std::string& room,
                                 std::uint64_t listener) {
    const auto answer = call("HalvorClient.timeline", args(room), client);
    EXPECT_TRUE(answer.ok) << answer.value;
    const auto timeline = answer.value.value("$handle", std::uint64_t{0});
    EXPECT_TRUE(call("RoomTimeline.watch", args(listener), timeline).ok);
    return timeline;
  }

  std::string create_room(const std::string& token, const json& options) {
    return as(token, "POST", "/_matrix/client/v3/createRoom", options).value("room_id", "");
  }

  // Sends `content` as an m.room.message under a fresh transaction id; answers the event id.
  std::string send_message(const std::string& token, const std::string& room_id,
                           const json& content) {
    const auto path = test_homeserver::build_path(
        "/_matrix/client/v3/rooms",
        {room_id, "send", "m.room.message", "t" + std::to_string(++transactions_)});
    return as(token, "PUT", path, content).value("event_id", "");
  }

  test_homeserver::TestHomeserver server_ = test_homeserver::TestHomeserver::from_environment();
  test_homeserver::RegisteredUser a_;
  test_homeserver::RegisteredUser b_;

 private:
  int transactions_ = 0;
};

}  // namespace halvorsine::integration
