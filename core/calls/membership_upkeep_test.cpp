/*
 * Runs membership_tick against a stub HTTP server to pin down which membership writes go out when
 * the session's `ended` flag is set before or during the send. The fixture signs a client in over
 * that server and wraps it in a CallSession. Each test sets the pending step, runs one tick to its
 * end and then looks at the requests the server received. The server's handler can change the
 * session state while the tick waits for its answer, which is how a leave in mid-send is produced.
 */
#include "core/calls/membership_upkeep.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include "core/calls/membership_requests.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "sdk/ids/user_id.hpp"

namespace halvorsine::calls {
namespace {

using sdk::http::testing::StubRequest;
using sdk::http::testing::StubResponse;
using sdk::http::testing::StubServer;

// A leave that lands while a membership is on its way to the server must not leave that
// membership behind: the server stands in only to let the leave happen during the send.
class MembershipUpkeep : public ::testing::Test {
 protected:
  // The server must be running first, because its URL becomes the client's homeserver. A handler
  // that needs the session therefore captures a still empty pointer by reference, which the test
  // fills from here.
  std::shared_ptr<CallSession> session_over(const StubServer& server) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
    sdk::client::Client::Parts parts{
        .executor = io.get_executor(),
        .http = std::make_shared<sdk::http::HttpClient>(io.get_executor()),
        .homeserver = *sdk::api::parse_homeserver_url(server.url("")),
    };
#pragma GCC diagnostic pop
    auto client = std::make_shared<sdk::client::Client>(std::move(parts));
    sdk::client::MatrixSession signed_in{{*sdk::ids::parse_user_id("@ann:example.org"), "DEV"},
                                         {"token", std::nullopt}};
    run([&]() -> boost::asio::awaitable<void> {
      auto taken = co_await client->take_registered_session(signed_in, std::nullopt);
      EXPECT_TRUE(taken) << taken.error();
    });
    return std::make_shared<CallSession>(
        client,
        CallFacts{"!room:example.org", "https://sfu.example.org", "@ann:example.org:DEV",
                  "@ann:example.org", "DEV", "_@ann:example.org_DEV_m.call", "uuid", "audio"});
  }

  // Blocks until the coroutine has ended. `work` is a parameter and outlives io.run(), so the
  // lambda's captures stay valid while its coroutine is suspended.
  template <class Work>
  void run(Work work) {
    auto done = boost::asio::co_spawn(io, work(), boost::asio::use_future);
    io.run();
    // run() leaves the context stopped once it is out of work. Without the restart the next run in
    // the same test would return at once and get() would wait forever.
    io.restart();
    done.get();
  }

  boost::asio::io_context io;
};

TEST_F(MembershipUpkeep, ALeaveDuringTheMembershipSendWritesTheEmptyMembershipAgain) {
  std::shared_ptr<CallSession> session;
  StubServer server([&](const StubRequest& request) {
    // The empty membership is a PUT too, so the body tells the two apart and the flag is set by
    // the real membership alone.
    if (request.method == "PUT" && request.body != "{}")
      // The page leaves while this send is with the server.
      session->with_state([](CallSessionState& state) { state.ended = true; });
    return StubResponse{200, {}, R"({"event_id":"$e"})"};
  });
  session = session_over(server);
  session->with_state(
      [](CallSessionState& state) { state.pending_step = MembershipStep::sending_membership; });
  run([&]() -> boost::asio::awaitable<void> {
    EXPECT_EQ(co_await membership_tick(*session, call_clock_now()), std::nullopt);
  });
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_NE(received[0].body, "{}");
  EXPECT_EQ(received[1].method, "PUT");
  EXPECT_EQ(received[1].body, "{}");
  // The same target means the same state event, so the {} written second replaces the membership
  // written first.
  EXPECT_EQ(received[1].target, received[0].target);
  // Nothing of the fresh membership was recorded for later renewals.
  EXPECT_EQ(session->with_state([](CallSessionState& state) { return state.send_count; }), 0u);
}

TEST_F(MembershipUpkeep, ALeftSessionSendsNoMembershipAtAll) {
  std::shared_ptr<CallSession> session;
  StubServer server([](const StubRequest&) {
    return StubResponse{200, {}, R"({"event_id":"$e"})"};
  });
  session = session_over(server);
  session->with_state([](CallSessionState& state) {
    state.pending_step = MembershipStep::sending_membership;
    state.ended = true;
  });
  run([&]() -> boost::asio::awaitable<void> {
    EXPECT_EQ(co_await membership_tick(*session, call_clock_now()), std::nullopt);
  });
  // With the flag set before the tick, the pending step has to end without a single request, not
  // with a send that is then undone.
  EXPECT_TRUE(server.received().empty());
}

}  // namespace
}  // namespace halvorsine::calls
