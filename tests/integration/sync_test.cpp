// Sync against the run's Synapse, through the core as the page drives it: the sync and load
// states, the session stream, and what a running sync brings into the account's store.

#include <chrono>
#include <thread>

#include "core/client/halvor_client.hpp"
#include "core/client/store_release.hpp"
#include "core/client/sync_service.hpp"
#include "core/rpc/hub.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {
namespace {

using namespace std::chrono_literals;
using test_homeserver::RegisteredUser;
using test_homeserver::TestHomeserver;

// Exercises the sync calls of a signed-in client against a live server and checks both what the
// page hears and what the core holds underneath. A test signs in with a store name, starts the
// sync, subscribes numbered listeners and polls for their events, since the sync goes on by itself
// after the start has been answered. Where events are not enough, service_of reaches the sync
// service directly; a test that drops the client or takes its store fetches the service first. The
// same store name later serves to release or restore the account's store.
class Sync : public CoreFixture {
 protected:
  std::uint64_t sign_in(const RegisteredUser& user, const std::string& location,
                        const std::string& base_url = "") {
    return handle_of(call("HalvorClient.loginPassword",
                          args(base_url.empty() ? server_.base_url() : base_url, user.user_id,
                               user.password, "Halvorsine test", store_config(location))));
  }

  void expect_null(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << answer.value;
  }

  // The client's sync service as the core holds it; none before the first start.
  std::shared_ptr<sdk::sync::SyncService> service_of(std::uint64_t handle) {
    // Each step can come up empty: the handle may name nothing or another kind of object, the
    // state may be unavailable, or no sync has been started. All of these give null, so null alone
    // does not tell which.
    auto object = std::dynamic_pointer_cast<client::HalvorClient>(
        driver_.runtime().hub()->find_object(handle));
    if (!object)
      return nullptr;
    auto state = object->state();
    if (!state)
      return nullptr;
    auto service = client::running_sync_service(**state);
    return service ? *service : nullptr;
  }

  // Waits until `listener` has sent `wanted` (as JSON text), answering what it sent by then.
  std::vector<std::string> wait_for(std::uint64_t listener, const std::string& wanted) {
    // After 60 seconds the events so far are returned without wanted among them, so callers have
    // to check the result. On success the list may also hold events sent after the wanted one.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      auto events = driver_.events_for(listener);
      for (const auto& event : events)
        if (json::parse(event) == wanted)
          return events;
      if (std::chrono::steady_clock::now() > deadline)
        return events;
      std::this_thread::sleep_for(50ms);
    }
  }

  TestHomeserver server_ = TestHomeserver::from_environment();
};

std::vector<std::string> parsed(const std::vector<std::string>& events) {
  std::vector<std::string> values;
  for (const auto& event : events)
    values.push_back(json::parse(event).get<std::string>());
  return values;
}

TEST_F(Sync, StreamsBeforeAnyStartAnswerNullAndSendNothing) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "early");
  expect_null(call("HalvorClient.watchSyncState", args(11), client));
  expect_null(call("HalvorClient.watchLoadState", args(12), client));
  expect_null(call("HalvorClient.stopSync", args(), client));  // never started: nothing happens
  // Nothing can be waited for when silence is expected, so this leaves time for a stray event to
  // arrive before the checks.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(driver_.events_for(11).empty());
  EXPECT_TRUE(driver_.events_for(12).empty());
  EXPECT_EQ(service_of(client), nullptr);
}

TEST_F(Sync, AStartedSyncRunsLoadsAndStoresAMessageFromAnotherUser) {
  const auto user = server_.register_user();
  const auto other = server_.register_user();
  const auto client = sign_in(user, "acct");
  expect_null(call("HalvorClient.watchSession", args(1), client));
  expect_null(call("HalvorClient.startSync", args(), client));
  expect_null(call("HalvorClient.watchSyncState", args(2), client));
  expect_null(call("HalvorClient.watchLoadState", args(3), client));

  const auto states = parsed(wait_for(2, "running"));
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "running");
  const auto loads = parsed(wait_for(3, "synced"));
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back(), "synced");
  // The stream gives "loading" then "synced", or "synced" alone if the room list was in before the
  // subscription.
  EXPECT_LE(loads.size(), 2u);
  if (loads.size() == 2) {
    EXPECT_EQ(loads.front(), "loading");  // a fresh sign-in has nothing cached
  }

  // Another user's room and message, made over raw HTTP; the client joins it the same way.
  const auto created = server_.request("POST", "/_matrix/client/v3/createRoom", other.access_token,
                                       json{{"preset", "public_chat"}});
  ASSERT_EQ(created.status, 200u);
  const std::string room_id = created.json().at("room_id");
  // The join uses the client's own token but goes around the client, which therefore learns of the
  // room through its sync; the store check below relies on that.
  const auto session = call("HalvorClient.session", args(), client).value;
  ASSERT_EQ(server_
                .request("POST", "/_matrix/client/v3/join/" + room_id,
                         session.at("accessToken").get<std::string>(), json::object())
                .status,
            200u);
  const auto sent = server_.request(
      "PUT", "/_matrix/client/v3/rooms/" + room_id + "/send/m.room.message/txn1",
      other.access_token, json{{"msgtype", "m.text"}, {"body", "hello from the other side"}});
  ASSERT_EQ(sent.status, 200u);
  const std::string event_id = sent.json().at("event_id");

  const auto service = service_of(client);
  ASSERT_NE(service, nullptr);
  bool stored = false;
  // The sleep is the loop's step, so it runs between attempts. A failed read is passed over and
  // tried again, and the event counts if it is among the latest 20.
  for (auto deadline = std::chrono::steady_clock::now() + 60s;
       !stored && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(100ms)) {
    auto items = service->room_store()->latest_events(room_id, 20);
    if (items)
      for (const auto& item : *items)
        stored = stored || item.event_id == event_id;
  }
  EXPECT_TRUE(stored);
  EXPECT_TRUE(driver_.events_for(1).empty());  // no refresh, no refusal
}

TEST_F(Sync, OverlappingStartsBuildOneServiceAndARestartReusesIt) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "twice");
  Answer first, second;
  // The racer writes only first and this thread only second; the join makes first ready to read.
  // Either start may reach the core before the other, and both must succeed.
  std::thread racer([&] { first = call("HalvorClient.startSync", args(), client); });
  second = call("HalvorClient.startSync", args(), client);
  racer.join();
  expect_null(first);
  expect_null(second);
  const auto service = service_of(client);
  ASSERT_NE(service, nullptr);
  expect_null(call("HalvorClient.watchSyncState", args(5), client));
  wait_for(5, "running");

  expect_null(call("HalvorClient.stopSync", args(), client));
  const auto stopped = parsed(wait_for(5, "terminated"));
  ASSERT_FALSE(stopped.empty());
  EXPECT_EQ(stopped.back(), "terminated");
  expect_null(call("HalvorClient.startSync", args(), client));
  // Equal pointers prove the reuse because service keeps the old object alive, so a new one could
  // not have the same address.
  EXPECT_EQ(service_of(client), service);
  expect_null(call("HalvorClient.watchSyncState", args(6), client));
  const auto restarted = parsed(wait_for(6, "running"));
  ASSERT_FALSE(restarted.empty());
  EXPECT_EQ(restarted.back(), "running");
  // The stream opened before the stop follows the service through the restart.
  const auto followed = parsed(driver_.wait_for_events(5, stopped.size() + 1));
  // Listener 5 must have exactly one more event than at the stop: with n events up to
  // "terminated", event n + 1 is "running".
  ASSERT_EQ(followed.size(), stopped.size() + 1);
  EXPECT_EQ(followed.back(), "running");
}

TEST_F(Sync, AStoppedSyncLetsTheStoreBeReleasedAtOnce) {
  const auto user = server_.register_user();
  sdk::sync::testing::LoopbackProxy proxy(server_.state().port);
  const auto client = sign_in(user, "released", "http://127.0.0.1:" + std::to_string(proxy.port()));
  expect_null(call("HalvorClient.startSync", args(), client));
  // A long poll (a sync with a timeout) is under way once it has gone out.
  ASSERT_TRUE(poll_until([&] { return proxy.sent_count("timeout=20000") > 0; }));
  // The poll under way could last 20 seconds, yet the release below is given only 2, so the stop
  // has to break the poll off rather than wait for it.
  expect_null(call("HalvorClient.stopSync", args(), client));
  EXPECT_TRUE(client::release_store("released", 2s));
  // The store is free: it opens at once.
  EXPECT_TRUE(sdk::store::AccountStore::open({data_directory(), "released", std::nullopt}));
}

TEST_F(Sync, TakingTheStoreOfARunningSyncBackStopsItAndFreesTheStore) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "deleted");
  expect_null(call("HalvorClient.startSync", args(), client));
  expect_null(call("HalvorClient.watchLoadState", args(14), client));
  ASSERT_EQ(parsed(wait_for(14, "synced")).back(), "synced");
  const auto service = service_of(client);
  ASSERT_NE(service, nullptr);

  EXPECT_TRUE(client::release_store("deleted", 10s));
  // No stopSync came before, so the sync ends in error, not terminated: its store was closed under
  // it. The service was fetched earlier so that its state can be read now.
  EXPECT_TRUE(poll_until([&] { return service->state().get() == sdk::sync::SyncState::error; }));
  EXPECT_EQ(service->last_error()->message(), "the store was closed");
  // Nothing has it open any more: the store opens at once.
  EXPECT_TRUE(sdk::store::AccountStore::open({data_directory(), "deleted", std::nullopt}));

  // A store held open by something that is not a client is never reported free.
  auto held = sdk::store::AccountStore::open({data_directory(), "held", std::nullopt});
  ASSERT_TRUE(held) << held.error();
  EXPECT_FALSE(client::release_store("held", 1s));
}

TEST_F(Sync, ARestoredStoreThatHasSyncedLoadsCachedThenSynced) {
  const auto user = server_.register_user();
  const auto first = sign_in(user, "kept");
  expect_null(call("HalvorClient.startSync", args(), first));
  expect_null(call("HalvorClient.watchLoadState", args(7), first));
  ASSERT_EQ(parsed(wait_for(7, "synced")).back(), "synced");
  // Subscribed after the room list has loaded: "synced" alone.
  expect_null(call("HalvorClient.watchLoadState", args(8), first));
  EXPECT_EQ(parsed(wait_for(8, "synced")), std::vector<std::string>{"synced"});
  // The session has to be read while the handle is still valid; restore needs it after the
  // release.
  const auto session = call("HalvorClient.session", args(), first).value;
  expect_null(call("HalvorClient.stopSync", args(), first));
  driver_.release(first);

  // The released client lets go of its store once its stopped sync has wound down.
  auto restored = call("HalvorClient.restore", args(session, store_config("kept")));
  // The restore itself is the test for a free store: the loop's step tries it again after each 100
  // ms sleep, until it works or 30 seconds have passed.
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       !restored.ok && std::chrono::steady_clock::now() < deadline;
       restored = call("HalvorClient.restore", args(session, store_config("kept"))))
    std::this_thread::sleep_for(100ms);
  const auto client = handle_of(restored);
  expect_null(call("HalvorClient.startSync", args(), client));
  expect_null(call("HalvorClient.watchLoadState", args(9), client));
  // The first response may already be stored when the subscription starts: then "synced" alone.
  const auto loads = parsed(wait_for(9, "synced"));
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back(), "synced");
  // The first sign-in filled this store, so an earlier state is "cached" here and not the
  // "loading" of an empty one.
  if (loads.size() == 2) {
    EXPECT_EQ(loads.front(), "cached");
  }
}

TEST_F(Sync, AReconnectionStopsTheSyncOfTheDroppedClients) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "dropped");
  expect_null(call("HalvorClient.startSync", args(), client));
  // Taken before the new connection, since the handle belongs to the old one. The test sends no
  // stopSync, so the stop has to come from dropping the clients.
  const auto service = service_of(client);
  ASSERT_NE(service, nullptr);
  driver_.connect();
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (service->state().get() != sdk::sync::SyncState::terminated &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(service->state().get(), sdk::sync::SyncState::terminated);
}

TEST_F(Sync, ASessionEndedElsewhereReachesTheSessionStreamAsInvalid) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "ended");
  expect_null(call("HalvorClient.watchSession", args(4), client));
  const auto session = call("HalvorClient.session", args(), client).value;
  // Logging out by raw HTTP ends the token without the client knowing. It finds out when its sync
  // is refused, so startSync still answers null and the news comes on the session stream.
  ASSERT_EQ(server_
                .request("POST", "/_matrix/client/v3/logout",
                         session.at("accessToken").get<std::string>(), json::object())
                .status,
            200u);
  expect_null(call("HalvorClient.startSync", args(), client));
  const auto events = driver_.wait_for_events(4, 1);
  ASSERT_EQ(events.size(), 1u);
  const auto event = json::parse(events.front());
  EXPECT_EQ(event.at("type"), "invalid") << event;
  // A soft logout would let the client sign in again and keep its data; a session ended through
  // /logout is not one.
  EXPECT_EQ(event.at("softLogout"), false) << event;
}

TEST_F(Sync, LogoutStopsTheSyncFirst) {
  const auto user = server_.register_user();
  const auto client = sign_in(user, "leaving");
  expect_null(call("HalvorClient.startSync", args(), client));
  const auto service = service_of(client);
  ASSERT_NE(service, nullptr);
  expect_null(call("HalvorClient.logout", args(), client));
  // Read once, without polling: the sync must already have ended when logout answers.
  EXPECT_EQ(service->state().get(), sdk::sync::SyncState::terminated);
}

}  // namespace
}  // namespace halvorsine::integration
