// The session-change stream against real homeservers: access tokens that expire while the
// client syncs are renewed (once, however many requests find them expired), and a device the
// server revoked reaches the page as an invalid session.

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <future>
#include <thread>

#include "core/client/halvor_client.hpp"
#include "core/rpc/hub.hpp"
#include "sdk/api/account.hpp"
#include "tests/homeserver/private_homeserver.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::PrivateHomeserver;
using test_homeserver::RegisteredUser;
using test_homeserver::TestHomeserver;

// Two tests drive a client through named calls on the core and read what it announces as numbered
// event streams. The first restores a session at a private homeserver whose access tokens live
// five seconds, lets the sync renew one, stops the sync, then sends six requests at once with an
// expired token and counts the refreshes in the server's log. The second signs in by password, has
// an admin delete the device and waits for the resulting event. Both call `watchSession` before
// `startSync`, so that a session change cannot come before its watcher.
constexpr auto kTokenLifetime = 5s;
constexpr std::string_view kRefreshRequest = "POST /_matrix/client/v3/refresh";

using WhoAmIAnswer = std::optional<Expected<sdk::api::WhoAmI, sdk::Error>>;

// One request with the client's session, as any feature sends it. (In an optional: co_spawn
// wants a result that can be default-constructed.)
boost::asio::awaitable<WhoAmIAnswer> ask_who_am_i(std::shared_ptr<sdk::client::Client> client) {
  // The coroutine owns its `shared_ptr`, taken by value, so the client outlives the suspended
  // request even if the caller lets go of its copy.
  co_return co_await sdk::api::whoami(client->api());
}

class Session : public CoreFixture {
 protected:
  // Prints the value in either case, because a failed call carries its error there too.
  void expect_null(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << answer.value;
  }

  // Goes past the call interface to the C++ object behind a handle, so that a test can run
  // coroutines on the client's own executor. Answers null when the handle is not a `HalvorClient`
  // or the client has no state.
  std::shared_ptr<client::ClientState> state_of(std::uint64_t handle) {
    auto object = std::dynamic_pointer_cast<client::HalvorClient>(
        driver_.runtime().hub()->find_object(handle));
    if (!object)
      return nullptr;
    auto state = object->state();
    return state ? *state : nullptr;
  }

  // A session signed in by raw HTTP with a refresh token, as the page keeps it.
  static json session_with_refresh_token(const TestHomeserver& server, const RegisteredUser& user) {
    // `refresh_token: true` tells the server that this login can renew its token. The
    // `at("refresh_token")` below relies on the answer holding one and throws otherwise.
    const auto login =
        server.request("POST", "/_matrix/client/v3/login", "",
                       json{{"type", "m.login.password"},
                            {"identifier", {{"type", "m.id.user"}, {"user", user.user_id}}},
                            {"password", user.password},
                            {"refresh_token", true}});
    EXPECT_EQ(login.status, 200u) << login.body;
    const auto body = login.json();
    // The slash after the base URL matches the form in which the core itself writes
    // `homeserverUrl`.
    return {{"homeserverUrl", server.base_url() + "/"},
            {"userId", body.at("user_id")},
            {"deviceId", body.at("device_id")},
            {"accessToken", body.at("access_token")},
            {"refreshToken", body.at("refresh_token")}};
  }
};

TEST_F(Session, ExpiredTokensAreRenewedOnceAndTheNewSessionIsAnnounced) {
  // The token lifetime is set for the whole server, and the refresh counts below read its log, so
  // this test needs a homeserver to itself.
  PrivateHomeserver homeserver({kTokenLifetime});
  const auto& server = homeserver.server();
  const auto user = server.register_user();
  const auto signed_in = session_with_refresh_token(server, user);

  const auto restored = call("HalvorClient.restore", args(signed_in, store_config("refreshing")));
  const auto client = handle_of(restored);
  expect_null(call("HalvorClient.watchSession", args(1), client));
  expect_null(call("HalvorClient.startSync", args(), client));

  // The sync finds its token expired, renews it and goes on.
  const auto first = driver_.wait_for_events(1, 1, 90s);
  ASSERT_EQ(first.size(), 1u);
  // With the sync still running, its own renewals would be mixed into the refreshes and
  // announcements counted further down.
  expect_null(call("HalvorClient.stopSync", args(), client));
  const auto event = json::parse(first.front());
  ASSERT_EQ(event.at("type"), "refreshed") << event;
  const auto renewed = event.at("session");
  // A new token for the same user and device shows a renewal, not another sign-in.
  EXPECT_NE(renewed.at("accessToken"), signed_in.at("accessToken"));
  EXPECT_EQ(renewed.at("userId"), signed_in.at("userId"));
  EXPECT_EQ(renewed.at("deviceId"), signed_in.at("deviceId"));

  // The client answers the newest session: the one the last announcement carried.
  poll_until(
      [&] {
        // The events are read before the session. A renewal that lands between the two calls makes
        // them differ, and the next round simply compares again.
        const auto events = driver_.events_for(1);
        const auto session = call("HalvorClient.session", args(), client).value;
        return json::parse(events.back()).at("session") == session;
      },
      30s);
  const auto announced = json::parse(driver_.events_for(1).back()).at("session");
  EXPECT_EQ(call("HalvorClient.session", args(), client).value, announced);

  // Several requests that all find the token expired (or about to) share one refresh.
  const auto state = state_of(client);
  ASSERT_NE(state, nullptr);
  // Six seconds against a lifetime of five: whichever token the client held when the sleep began
  // has expired when it ends.
  std::this_thread::sleep_for(kTokenLifetime + 1s);
  // Both baselines are taken after the sleep, so the renewals made for the sync are already in
  // them.
  const auto refreshes_before = homeserver.logged_requests(kRefreshRequest);
  const auto announcements_before = driver_.events_for(1).size();
  std::vector<std::future<WhoAmIAnswer>> requests;
  for (int i = 0; i < 6; ++i) {
    // Each spawn only starts a request and hands back its future. All six are under way before the
    // first `get` below blocks; waiting inside this loop would send them one after another and
    // never test the sharing.
    requests.push_back(boost::asio::co_spawn(state->client->executor(), ask_who_am_i(state->client),
                                             boost::asio::use_future));
  }
  for (auto& request : requests) {
    const auto answer = *request.get();
    ASSERT_TRUE(answer) << answer.error().message();
    EXPECT_EQ(answer->user_id.as_string(), user.user_id);
  }
  // Waits until the log shows the refresh, so the exact count below is not taken too early.
  poll_until([&] { return homeserver.logged_requests(kRefreshRequest) > refreshes_before; }, 30s);
  std::this_thread::sleep_for(500ms);  // a second refresh would be logged by now
  // With 3 refreshes before, the log must now show 4; six requests renewing separately would make
  // it 9.
  EXPECT_EQ(homeserver.logged_requests(kRefreshRequest), refreshes_before + 1);
  const auto events = driver_.wait_for_events(1, announcements_before + 1);
  ASSERT_EQ(events.size(), announcements_before + 1);
  const auto last = json::parse(events.back());
  EXPECT_EQ(last.at("type"), "refreshed");
  EXPECT_EQ(last.at("session"), call("HalvorClient.session", args(), client).value);
}

TEST_F(Session, ADeviceRevokedByTheServerAdminIsAnInvalidSessionWithoutSoftLogout) {
  const auto server = TestHomeserver::from_environment();
  const auto admin = server.register_admin();
  const auto user = server.register_user();
  const auto client = handle_of(
      call("HalvorClient.loginPassword", args(server.base_url(), user.user_id, user.password,
                                              "Halvorsine test", store_config("revoked"))));
  expect_null(call("HalvorClient.watchSession", args(1), client));
  expect_null(call("HalvorClient.startSync", args(), client));
  expect_null(call("HalvorClient.watchSyncState", args(2), client));
  // The device is deleted only after a first sync state has arrived on stream 2.
  ASSERT_FALSE(driver_.wait_for_events(2, 1).empty());

  const auto session = call("HalvorClient.session", args(), client).value;
  const auto revoked =
      server.request("DELETE",
                     test_homeserver::build_path(
                         "/_synapse/admin/v2/users",
                         {user.user_id, "devices", session.at("deviceId").get<std::string>()}),
                     admin.access_token);
  ASSERT_EQ(revoked.status, 200u) << revoked.body;

  const auto events = driver_.wait_for_events(1, 1, 60s);
  ASSERT_EQ(events.size(), 1u);
  // Compares the whole event, so an extra field fails too. In Matrix a soft logout lets a client
  // sign in again on the same device; a deleted device leaves nothing to return to, hence `false`.
  EXPECT_EQ(json::parse(events.front()), json::parse(R"({"type":"invalid","softLogout":false})"));
}

}  // namespace
}  // namespace halvorsine::integration
