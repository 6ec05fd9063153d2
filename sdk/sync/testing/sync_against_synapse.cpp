// The sync engine against a real Synapse: what other users do lands in the store, the loop's
// states follow the homeserver's reachability, and restarts and store failures lose nothing.
// The other users act by raw HTTP.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "sdk/api/api_client.hpp"
#include "sdk/http/http_client.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/account_store.hpp"
#include "sdk/store/testing/blob_literal.hpp"
#include "sdk/store/testing/temp_directory.hpp"
#include "sdk/sync/sync_filter.hpp"
#include "sdk/sync/sync_service.hpp"
#include "sdk/sync/sync_token.hpp"
#include "sdk/sync/testing/loopback_proxy.hpp"
#include "tests/homeserver/test_homeserver.hpp"

namespace halvorsine::sdk::sync {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using rooms::Membership;
using test_homeserver::build_path;
using test_homeserver::RegisteredUser;
using test_homeserver::TestHomeserver;

constexpr std::string_view kRooms = "/_matrix/client/v3/rooms";
// The same text opens the store at each `open_store()`, so a test can close its store and open it
// again with the secret it was made with.
constexpr const char* kKeyText = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Waits for a condition the homeserver and the loop bring about; fails after a generous limit.
template <class Condition>
bool eventually(Condition&& condition, std::chrono::seconds limit = 45s) {
  // The steady clock does not jump when the wall clock is set. The limit is checked only between
  // calls, so a condition that blocks can overrun it.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition())
      return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last look: a condition that turned true during the final sleep still counts, and a limit
  // of zero still checks once.
  return condition();
}

// The process id keeps runs apart and the counter keeps calls within a run apart: in process 4711
// the first two calls with "txn" give "txn4711-1" and "txn4711-2".
std::string unique(std::string_view prefix) {
  static std::atomic<int> counter{0};
  return std::string(prefix) + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

// The raw-HTTP side: what another user (or the signed-in user, behind the program's back) does.
class RawUser {
 public:
  // Keeps a reference to the server but its own copy of the user, so the server must outlive this
  // object.
  RawUser(const TestHomeserver& server, RegisteredUser user) : server_(server), user_(user) {}
  const std::string& id() const { return user_.user_id; }
  const std::string& token() const { return user_.access_token; }

  json call(std::string_view method, const std::string& target,
            const json& body = json::object()) const {
    // A status other than 200 is recorded as a failure but does not stop the caller, since a fatal
    // assertion cannot be used in a function that returns a value. The body is returned either
    // way.
    auto response = server_.request(method, target, user_.access_token, body);
    EXPECT_EQ(response.status, 200u) << method << " " << target << ": " << response.body;
    return response.json();
  }

  std::string create_room(json body = json::object()) const {
    // An error reply has no `room_id`, and converting the missing value to a string throws, so the
    // test ends here instead of going on with an empty id.
    return call("POST", "/_matrix/client/v3/createRoom", body)["room_id"];
  }
  std::string send(const std::string& room, const std::string& text) const {
    // Each send needs a transaction id of its own: a homeserver takes a repeated one from the same
    // access token for a retry, and answers with the first event instead of adding a second.
    return call("PUT", build_path(kRooms, {room, "send", "m.room.message", unique("txn")}),
                {{"msgtype", "m.text"}, {"body", text}})["event_id"];
  }
  void set_state(const std::string& room, const std::string& type, json content) const {
    call("PUT", build_path(kRooms, {room, "state", type, ""}), content);
  }
  void invite(const std::string& room, const std::string& user) const {
    call("POST", build_path(kRooms, {room, "invite"}), {{"user_id", user}});
  }
  void join(const std::string& room) const { call("POST", build_path(kRooms, {room, "join"})); }
  void leave(const std::string& room) const { call("POST", build_path(kRooms, {room, "leave"})); }

 private:
  const TestHomeserver& server_;
  RegisteredUser user_;
};

// Work is spread over the test's thread, one thread that runs `io_`, and the blocking pool. The
// setup is lazy: `start()` makes a service if there is none, and `make_service()` opens the store
// if none is open. The service is handed `settings_` when it is made, so a test changes them
// before its first `start()` or `make_service()`.
class SyncAgainstSynapse : public ::testing::Test {
 protected:
  SyncAgainstSynapse() {
    // All members exist before this body runs, so `work_` already guards `io_` and `run()` does
    // not return for lack of work.
    io_thread_ = std::thread([this] { io_.run(); });
    // Short waits, so that polls end and reconnects happen well inside the 45 s that
    // `eventually()` allows.
    settings_.long_poll_timeout = 5s;
    settings_.initial_backoff = 100ms;
    settings_.max_offline_backoff = 500ms;
  }

  ~SyncAgainstSynapse() override {
    // Comes first, while the I/O thread and the pool still run: the loop's last steps need them to
    // finish and let go of the stores.
    close();
    work_.reset();
    // Makes `run()` return even if handlers are left, so the join below cannot hang on them.
    // Destroying the thread object unjoined would terminate the process.
    io_.stop();
    io_thread_.join();
    blocking_.join();
  }

  void open_store() {
    auto account = store::AccountStore::open(
        {temp_.path(), "account", store::store_secret_from_passphrase(std::string(kKeyText))});
    ASSERT_TRUE(account) << account.error();
    // The fixture keeps its own share beside the room store's, so that tests can read the sync
    // token and run transactions directly, and `close()` can watch the account go away.
    account_ = std::shared_ptr<store::AccountStore>(std::move(*account));
    auto rooms = rooms::RoomStore::open(account_);
    ASSERT_TRUE(rooms) << rooms.error();
    rooms_ = std::move(*rooms);
  }

  // The sync service of `me`, talking to `base_url` (the server, or a proxy in front of it).
  void make_service(const std::string& base_url) {
    // A store that is already open is kept, which lets the restart test open it again itself
    // before it starts a new service.
    if (!rooms_)
      open_store();
    auto http = std::make_shared<http::HttpClient>(io_.get_executor());
    auto token = me.token();
    // The token is copied into the callback, which therefore does not depend on the fixture's
    // `me`.
    auto api = std::make_shared<api::ApiClient>(http, *api::parse_homeserver_url(base_url),
                                                [token] { return std::optional(token); });
    // Only a weak reference is kept. A strong one would hold the API alive, and the test for the
    // cancelled long poll could never see it expire.
    api_ = api;
    service_ = SyncService::create({io_.get_executor(),
                                    blocking_.get_executor(),
                                    api,
                                    rooms_,
                                    *ids::parse_user_id(me.id()),
                                    settings_,
                                    {}});
  }

  void start() {
    // A service made earlier is kept, so a test that pointed one at a proxy can call this without
    // going round the proxy.
    if (!service_)
      make_service(server_.base_url());
    service_->start();
  }

  // Stops and drops the service and the stores, as a client that shuts down does.
  void close() {
    // There may be no service or store here, as when a test closed them and the destructor calls
    // this again. An empty weak pointer counts as expired, so the wait below then ends at once.
    if (service_)
      service_->stop();
    service_.reset();
    // The loop lets go of the stores once its last step on the blocking pool is done.
    std::weak_ptr<store::AccountStore> account = account_;
    // The fixture's own shares go before the wait; otherwise `expired()` could not turn true,
    // whatever the loop does.
    rooms_.reset();
    account_.reset();
    eventually([&] { return account.expired(); }, 10s);
  }

  bool room_is(const std::string& room, Membership membership) {
    // A room the store does not know yet gives no info and so false, which lets tests poll this
    // before the first response is stored.
    const auto info = rooms_->room(room);
    return info && info->membership == membership;
  }

  std::vector<std::string> cached_event_ids(const std::string& room) {
    std::vector<std::string> ids;
    const auto items = rooms_->latest_events(room, 1000);
    // The failed read is recorded and an empty list returned. Inside `eventually()` one such
    // failure fails the test, even if a later poll succeeds.
    EXPECT_TRUE(items) << items.error();
    if (!items)
      return ids;
    for (const auto& item : *items) {
      // A gap stands for events that were left out. It has no event of its own to list; its
      // payload is a pagination token.
      if (!item.is_gap())
        ids.push_back(item.event_id);
    }
    return ids;
  }

  bool has_event(const std::string& room, const std::string& event_id) {
    const auto ids = cached_event_ids(room);
    return std::find(ids.begin(), ids.end(), event_id) != ids.end();
  }

  // A room made by `other` that `me` has joined.
  std::string shared_room() {
    // The inner braces make a one-element array, giving {"invite": ["<id of me>"]}. The invitation
    // is needed because a room created with the default settings can be joined only by invited
    // users.
    const auto room = other.create_room({{"invite", {me.id()}}});
    me.join(room);
    return room;
  }

  // Declared before the two users, since members are built in this order and both register at this
  // server while they are constructed.
  TestHomeserver server_ = TestHomeserver::from_environment();
  RawUser me{server_, server_.register_user()};
  RawUser other{server_, server_.register_user()};
  SyncSettings settings_;
  boost::asio::io_context io_;
  // Keeps `io_.run()` going while no handler is pending, such as before a service is started.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ =
      boost::asio::make_work_guard(io_);
  std::thread io_thread_;
  boost::asio::thread_pool blocking_{2};
  store::testing::TempDirectory temp_;
  std::shared_ptr<store::AccountStore> account_;
  std::shared_ptr<rooms::RoomStore> rooms_;
  std::shared_ptr<SyncService> service_;
  std::weak_ptr<api::ApiClient> api_;  // held by the service and its requests only
};

// Collects every state the service reports, in order, without repeats.
class StateLog {
 public:
  // The subscription is made on the calling thread, before the coroutine first runs, so it is in
  // place when the constructor returns. The states are then read on the I/O thread.
  StateLog(boost::asio::io_context& io, SyncService& service) {
    boost::asio::co_spawn(
        io,
        [this, subscriber = service.state().subscribe(),
         alive = alive_]() mutable -> boost::asio::awaitable<void> {
          while (auto state = co_await subscriber.next()) {
            // The coroutine may still wait in `next()` after the log is destroyed. It has its own
            // share of the flag and checks it before it touches `mutex_` and `states_`, which
            // belong to the log.
            if (!*alive)
              co_return;
            std::lock_guard lock(mutex_);
            // Only neighbouring repeats are dropped: running, running, offline, running is kept as
            // running, offline, running. Tests can therefore compare the whole sequence.
            if (states_.empty() || states_.back() != *state)
              states_.push_back(*state);
          }
        },
        boost::asio::detached);
  }
  ~StateLog() { *alive_ = false; }

  std::vector<SyncState> states() const {
    // Returns a copy made under the lock, because the I/O thread may append at the same time.
    std::lock_guard lock(mutex_);
    return states_;
  }
  bool ends_with(SyncState state) const {
    // Works on one snapshot, so the check for emptiness and the last element belong to the same
    // list. An empty log ends with no state.
    const auto all = states();
    return !all.empty() && all.back() == state;
  }

 private:
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  mutable std::mutex mutex_;
  std::vector<SyncState> states_;
};

TEST_F(SyncAgainstSynapse, AMessageFromAnotherUserLandsInTheStore) {
  const auto room = shared_room();
  start();
  // Once the joined room is stored, the first response is behind us, so the message sent below has
  // to come in through a later one.
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::join); }));
  // The load state follows the stored response a moment later.
  EXPECT_TRUE(eventually(
      [&] { return service_->room_list_load_state().get().phase == RoomListLoadPhase::running; }));

  const auto event_id = other.send(room, "hello from the other side");
  // The info is published just after the commit that the event cache shows.
  ASSERT_TRUE(eventually([&] {
    return has_event(room, event_id) && rooms_->room(room)->latest_event_id == event_id;
  }));
  // A limit of 1 asks for the newest item alone, which the wait above has shown to be the message.
  const auto items = *rooms_->latest_events(room, 1);
  EXPECT_EQ(json::parse(items.back().payload)["content"]["body"], "hello from the other side");
  const auto members = *rooms_->members(room);
  EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                          [&](const auto& m) { return m.user_id == other.id(); }));
}

TEST_F(SyncAgainstSynapse, InvitesJoinsAndLeavesMoveTheRoom) {
  const auto room = other.create_room({{"name", "Invitation"}});
  start();
  other.invite(room, me.id());
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::invite); }));
  // An invited user gets no timeline yet, so the name has to come from the stripped state that
  // accompanies the invite.
  EXPECT_EQ(rooms_->room(room)->name, "Invitation");
  // The result has two layers: the outer one says whether the read worked, the inner one whether
  // there is such an event. This takes off the first, and the assertion checks the second.
  const auto invite = *rooms_->state_event(room, "m.room.member", me.id());
  ASSERT_TRUE(invite);
  EXPECT_EQ(json::parse(*invite)["sender"], other.id());

  me.join(room);
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::join); }));
  EXPECT_EQ(rooms_->room(room)->name, "Invitation");
  EXPECT_TRUE(rooms_->room(room)->encryption == rooms::EncryptionState::not_encrypted);

  me.leave(room);
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::leave); }));
  // Leaving keeps the room in the store, with the user's own member event now saying "leave".
  const auto own = json::parse(**rooms_->state_event(room, "m.room.member", me.id()));
  EXPECT_EQ(own["content"]["membership"], "leave");
}

TEST_F(SyncAgainstSynapse, StoresGlobalAndRoomAccountData) {
  const auto room = shared_room();
  start();
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::join); }));
  me.call("PUT",
          build_path("/_matrix/client/v3/user", {me.id(), "account_data", "org.example.global"}),
          {{"value", 1}});
  // The tag is set through an endpoint of its own, yet reaches clients as room account data, from
  // which the room's favourite flag and its tags follow.
  me.call("PUT",
          build_path("/_matrix/client/v3/user", {me.id(), "rooms", room, "tags", "m.favourite"}),
          {{"order", 0.25}});
  me.call("PUT",
          build_path("/_matrix/client/v3/user",
                     {me.id(), "rooms", room, "account_data", "org.example.room"}),
          {{"value", 2}});
  // The three changes may arrive in different responses, so all of them are awaited before any
  // value is read.
  ASSERT_TRUE(eventually([&] {
    return rooms_->account_data("org.example.global").value() &&
           rooms_->room_account_data(room, "org.example.room").value() &&
           rooms_->room(room)->is_favourite;
  }));
  EXPECT_EQ(json::parse(**rooms_->account_data("org.example.global"))["content"]["value"], 1);
  EXPECT_EQ(json::parse(**rooms_->room_account_data(room, "org.example.room"))["content"]["value"],
            2);
  EXPECT_EQ(rooms_->room(room)->tags.at(0).order, 0.25);
}

TEST_F(SyncAgainstSynapse, ALimitedTimelineLeavesAGapWithItsToken) {
  const auto room = shared_room();
  start();
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::join); }));
  // With the loop stopped, the messages pile up on the server, and there are more of them than one
  // response's timeline carries.
  service_->stop();
  std::vector<std::string> sent;
  for (int i = 0; i < 30; ++i)
    sent.push_back(other.send(room, "message " + std::to_string(i)));
  service_->start();
  ASSERT_TRUE(eventually([&] { return has_event(room, sent.back()); }));

  // 21 items are one gap and the 20 newest of the 30 messages: `items[1]` is `sent[10]` and
  // `items[20]` is `sent[29]`. Messages 0 to 9 are behind the gap.
  const auto items = *rooms_->latest_events(room, 21);
  ASSERT_EQ(items.size(), 21u);
  ASSERT_TRUE(items.front().is_gap());
  for (std::size_t i = 1; i < items.size(); ++i)
    EXPECT_EQ(items[i].event_id, sent[10 + i - 1]);
  // The gap's token fetches exactly the events left out, newest first.
  const auto page = me.call(
      "GET", build_path(kRooms, {room, "messages"}) +
                 "?dir=b&limit=10&from=" + test_homeserver::percent_encode(items.front().payload));
  ASSERT_EQ(page["chunk"].size(), 10u);
  // Paging backwards gives the newest first: `chunk[0]` is `sent[9]` and `chunk[9]` is `sent[0]`.
  // One off in either direction would mean an event lost or doubled at the edge of the gap.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(page["chunk"][i]["event_id"], sent[9 - i]);
}

TEST_F(SyncAgainstSynapse, TheFirstSyncBringsFewerEventsPerRoomAndTheUploadedFilterTakesOver) {
  const auto room = shared_room();
  std::vector<std::string> before;
  for (int i = 0; i < 15; ++i)
    before.push_back(other.send(room, "before the first sync " + std::to_string(i)));
  // The service goes through the proxy only so that its request lines can be counted. The raw
  // users talk to the server directly and do not show up in the counts.
  testing::LoopbackProxy proxy(server_.state().port);
  make_service("http://127.0.0.1:" + std::to_string(proxy.port()));
  service_->start();
  ASSERT_TRUE(eventually([&] { return has_event(room, before.back()); }));

  // The newest events of the first sync, behind a gap that back-pagination fills.
  const auto items = *rooms_->latest_events(room, 100);
  // The extra item is the gap. With a limit of L, `items[1]` is `before[15 - L]` and `items[L]` is
  // `before[14]`, the last message sent.
  ASSERT_EQ(items.size(), kFirstSyncTimelineLimit + 1);
  EXPECT_TRUE(items.front().is_gap());
  for (std::size_t i = 1; i < items.size(); ++i)
    EXPECT_EQ(items[i].event_id, before[before.size() - kFirstSyncTimelineLimit + i - 1]);

  // Later syncs name the uploaded filter: the inline one went out once.
  const auto after = other.send(room, "after the first sync");
  ASSERT_TRUE(eventually([&] { return has_event(room, after); }));
  // "%7B" is an encoded opening brace, so this matches only a filter written out as JSON. The
  // shorter prefix below matches both kinds, so a count of 2 means the inline filter and at least
  // one request naming the uploaded one.
  EXPECT_EQ(proxy.sent_count("GET /_matrix/client/v3/sync?filter=%7B"), 1u);
  EXPECT_GE(proxy.sent_count("GET /_matrix/client/v3/sync?filter="), 2u);
}

TEST_F(SyncAgainstSynapse, ARestartGoesOnFromTheStoredToken) {
  const auto room = shared_room();
  const auto first = other.send(room, "before the restart");
  start();
  ASSERT_TRUE(eventually([&] { return has_event(room, first); }));
  const auto token = *read_sync_token(*account_);
  ASSERT_TRUE(token);
  const auto before = *rooms_->latest_events(room, 1000);
  // Drops every share of the store held here and waits for the loop's, so that `open_store()`
  // opens it anew from disk.
  close();

  const auto second = other.send(room, "while closed");
  open_store();
  start();
  // Waits for the load state as well as the event, so the new service has got through its start
  // before the contents are compared.
  ASSERT_TRUE(eventually([&] {
    return has_event(room, second) &&
           service_->room_list_load_state().get().phase == RoomListLoadPhase::running;
  }));
  const auto after = *rooms_->latest_events(room, 1000);
  // Everything from before, once, then the new event: no initial sync again, no gap.
  ASSERT_EQ(after.size(), before.size() + 1);
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(after[i], before[i]);
  EXPECT_EQ(after.back().event_id, second);
  // The stored token has moved on, so another restart would not fetch the second message again.
  EXPECT_NE(*read_sync_token(*account_), token);
}

TEST_F(SyncAgainstSynapse, AStopCancelsTheLongPollUnderWay) {
  // Much longer than the 5 s allowed at the end, so a request that merely ran out could not pass
  // for a cancelled one. It is set before `make_service()`, which hands the settings over.
  settings_.long_poll_timeout = 25s;
  testing::LoopbackProxy proxy(server_.state().port);
  make_service("http://127.0.0.1:" + std::to_string(proxy.port()));
  start();
  // Stops only after a poll is known to have gone out; the 25 s appear in the request as
  // milliseconds.
  ASSERT_TRUE(eventually([&] { return proxy.sent_count("timeout=25000") > 0; }));
  service_->stop();
  service_.reset();
  // Abandoned rather than cancelled, the request would hold the API until the server ends the
  // poll, 25 s later.
  EXPECT_TRUE(eventually([&] { return api_.expired(); }, 5s));
}

TEST_F(SyncAgainstSynapse, ARunningLoopLetsTheOwnerCloseTheStoreAndThenEnds) {
  // The loop lets go of the store only between responses, so polls of 1 s bring that moment well
  // inside the 5 s limit.
  settings_.long_poll_timeout = 1s;
  start();
  ASSERT_TRUE(eventually(
      [&] { return service_->room_list_load_state().get().phase == RoomListLoadPhase::running; }));
  std::weak_ptr<store::AccountStore> account = account_;
  // The service was given this same room store and is still running. The account can expire only
  // if the service holds no lasting share of it.
  rooms_.reset();
  account_.reset();
  // Between two responses the loop holds no store: it closes at once, and the loop ends.
  EXPECT_TRUE(eventually([&] { return account.expired(); }, 5s));
  ASSERT_TRUE(eventually([&] { return service_->state().get() == SyncState::error; }));
  EXPECT_EQ(service_->last_error()->message(), "the store was closed");
  EXPECT_EQ(service_->room_store(), nullptr);
}

TEST_F(SyncAgainstSynapse, AStoreFailureLosesNothingAndEndsInErrorWhenItPersists) {
  const auto quiet = shared_room();
  const auto faulty = shared_room();
  settings_.failures_before_error = 3;
  start();
  ASSERT_TRUE(eventually([&] { return room_is(faulty, Membership::join); }));
  service_->stop();
  // The position before the fault. It must not move while the response cannot be stored, or the
  // events in it would be skipped.
  const auto token = *read_sync_token(*account_);

  // One response will carry both; storing the second room's timeline fails.
  const auto in_quiet = other.send(quiet, "fine");
  const auto in_faulty = other.send(faulty, "fails to store");
  // A TEMP trigger belongs to this connection and is not written to the database file. It compares
  // the keyed hash under which the faulty room's rows are stored, so inserts for the quiet room go
  // through.
  ASSERT_TRUE(account_->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
    const std::string sql =
        "CREATE TEMP TRIGGER fail_room BEFORE INSERT ON room_timeline WHEN NEW.room_hash = " +
        store::testing::blob_literal(tx.cipher().row_key({faulty})) +
        " BEGIN SELECT RAISE(ABORT, 'injected fault'); END;";
    return tx.connection().execute(sql.c_str());
  }));
  // Created after the stop, so the first state it sees is terminated, as the sequence at the end
  // expects.
  StateLog log(io_, *service_);
  service_->start();
  ASSERT_TRUE(eventually([&] { return service_->state().get() == SyncState::error; }));
  EXPECT_NE(service_->last_error()->message().find("injected fault"), std::string::npos);
  EXPECT_EQ(*read_sync_token(*account_), token);
  // Only the other room's insert fails, yet this event is missing too: a response is stored whole
  // or not at all, together with its token.
  EXPECT_FALSE(has_event(quiet, in_quiet));
  EXPECT_FALSE(has_event(faulty, in_faulty));

  ASSERT_TRUE(account_->transaction([](store::StoreTransaction& tx) {
    return tx.connection().execute("DROP TRIGGER fail_room");
  }));
  // The same service starts again from the error state. As the token stayed where it was, the
  // server sends both events once more.
  service_->start();
  ASSERT_TRUE(
      eventually([&] { return has_event(quiet, in_quiet) && has_event(faulty, in_faulty); }));
  // The failed attempts before the error leave no state of their own: the log goes from running
  // straight to error.
  EXPECT_EQ(log.states(), (std::vector<SyncState>{SyncState::terminated, SyncState::running,
                                                  SyncState::error, SyncState::running}));
}

TEST_F(SyncAgainstSynapse, GoesOfflineWhenTheServerIsUnreachableAndBackWhenItReturns) {
  const auto room = shared_room();
  testing::LoopbackProxy proxy(server_.state().port);
  make_service("http://127.0.0.1:" + std::to_string(proxy.port()));
  StateLog log(io_, *service_);
  // Starting before the log has read idle could let the state move on first, and the sequence
  // compared at the end would then lack its first entry.
  ASSERT_TRUE(eventually([&] { return log.ends_with(SyncState::idle); }));
  service_->start();
  ASSERT_TRUE(eventually([&] { return room_is(room, Membership::join); }));

  proxy.go_down();
  ASSERT_TRUE(eventually([&] { return log.ends_with(SyncState::offline); }));
  // This goes straight to the server, which is still up; only the service's way through the proxy
  // is cut.
  const auto while_away = other.send(room, "sent while the server was away");
  // The load state holds error together with running, the phase reached before the outage.
  EXPECT_EQ(service_->room_list_load_state().get(),
            (RoomListLoadState{RoomListLoadPhase::error, RoomListLoadPhase::running}));

  proxy.come_back();
  // The event and the state are awaited separately, because the stored event may show before the
  // log has read the new state.
  ASSERT_TRUE(eventually([&] { return has_event(room, while_away); }));
  ASSERT_TRUE(eventually([&] { return log.ends_with(SyncState::running); }));
  EXPECT_EQ(log.states(), (std::vector<SyncState>{SyncState::idle, SyncState::running,
                                                  SyncState::offline, SyncState::running}));
  EXPECT_EQ(service_->room_list_load_state().get().phase, RoomListLoadPhase::running);
}

TEST_F(SyncAgainstSynapse, StopsWhenTheHomeserverRefusesTheSession) {
  start();
  ASSERT_TRUE(eventually(
      [&] { return service_->room_list_load_state().get().phase == RoomListLoadPhase::running; }));
  // The raw user and the service share one access token, so this logout ends the service's session
  // as well.
  me.call("POST", "/_matrix/client/v3/logout");
  ASSERT_TRUE(eventually([&] { return service_->state().get() == SyncState::error; }));
  ASSERT_TRUE(service_->last_error());
  // A refused token ends in error instead of offline, and the homeserver's own error code stays
  // readable.
  EXPECT_EQ(service_->last_error()->matrix_error()->errcode, "M_UNKNOWN_TOKEN");
}

// A homeserver of its own, stopped for real under the running loop.
TEST(SyncAgainstAStoppedSynapse, ReportsOfflineAndKeepsTrying) {
  store::testing::TempDirectory dir;
  const auto state_file = (dir.path() / "state.json").string();
  const std::string ctl = HALVORSINE_HOMESERVERCTL;
  ASSERT_EQ(std::system((ctl + " start --state '" + state_file + "' >/dev/null").c_str()), 0);
  // Its destructor stops the server on every return from the test, a failed assertion included. It
  // is declared after `dir` and so destroyed before it, while the state file still exists. After
  // the stop in mid-test it runs the command again and ignores the result.
  struct StopServer {
    std::string command;
    ~StopServer() { [[maybe_unused]] auto ignored = std::system(command.c_str()); }
  } stop_server{ctl + " stop --state '" + state_file + "' >/dev/null"};
  TestHomeserver server(test_homeserver::read_state_file(state_file));
  const auto me = server.register_user();

  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread io_thread([&] { io.run(); });
  boost::asio::thread_pool blocking(1);
  {
    auto account = store::AccountStore::open({dir.path(), "account", std::nullopt});
    ASSERT_TRUE(account) << account.error();
    auto rooms = rooms::RoomStore::open(std::shared_ptr<store::AccountStore>(std::move(*account)));
    ASSERT_TRUE(rooms) << rooms.error();
    auto api = std::make_shared<api::ApiClient>(
        std::make_shared<http::HttpClient>(io.get_executor()),
        *api::parse_homeserver_url(server.base_url()),
        [token = me.access_token] { return std::optional(token); });
    SyncSettings settings;
    settings.long_poll_timeout = 5s;
    settings.initial_backoff = 100ms;
    // Keeps the attempts close together: the 2 s pause below has room for at least six waits of
    // 300 ms.
    settings.max_offline_backoff = 300ms;
    std::shared_ptr<rooms::RoomStore> room_store = std::move(*rooms);
    auto service = SyncService::create({io.get_executor(),
                                        blocking.get_executor(),
                                        api,
                                        room_store,
                                        *ids::parse_user_id(me.user_id),
                                        settings,
                                        {}});
    service->start();
    ASSERT_TRUE(eventually(
        [&] { return service->room_list_load_state().get().phase == RoomListLoadPhase::running; }));
    ASSERT_EQ(std::system(stop_server.command.c_str()), 0);
    ASSERT_TRUE(eventually([&] { return service->state().get() == SyncState::offline; }));
    std::this_thread::sleep_for(2s);  // several attempts later it is still offline, not in error
    EXPECT_EQ(service->state().get(), SyncState::offline);
    service->stop();
    // Checked without waiting, so `stop()` has to set the state before it returns.
    EXPECT_EQ(service->state().get(), SyncState::terminated);
  }
  // The service and the stores went out of scope above while both executors still ran; only now
  // are the threads wound down.
  work.reset();
  io.stop();
  io_thread.join();
  blocking.join();
}

}  // namespace
}  // namespace halvorsine::sdk::sync
