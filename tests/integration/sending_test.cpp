// Sending through a room timeline against the run's Synapse, through the core as the page drives
// it: messages reach the other user, a queue that outlives an outage and a restart, refusals,
// read markers and typing notices. The other user talks to the server by raw HTTP.

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/client/client_state.hpp"
#include "core/client/halvor_client.hpp"
#include "core/rpc/hub.hpp"
#include "core/timeline/room_timeline.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/send_queue/send_queue.hpp"
#include "tests/homeserver/test_homeserver.hpp"
#include "tests/integration/core_fixture.hpp"

namespace halvorsine::integration {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;
using test_homeserver::build_path;
using test_homeserver::RegisteredUser;
using test_homeserver::TestHomeserver;

// A loopback TCP relay in front of the homeserver that a test can cut (every connection closed,
// new ones refused) and bring back on the same port. It counts the read-marker requests it
// relays.
class CuttableRelay {
 public:
  // Port 0 lets the system pick a free port. The probe is closed again and open() binds the same
  // number, which then stays fixed, so base_url() holds across cuts.
  CuttableRelay(std::string host, unsigned short target_port)
      : host_(std::move(host)), target_port_(target_port) {
    tcp::acceptor probe(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    port_ = probe.local_endpoint().port();
    probe.close();
    open();
    // Started after open(), so the constructor's own work needs no lock. From here on the acceptor
    // and the pipes are touched by handlers on this thread.
    runner_ = std::thread([this] { io_.run(); });
  }
  ~CuttableRelay() {
    work_.reset();
    asio::post(io_, [this] { close_all(); });
    io_.stop();
    // Destroying a std::thread that is still joinable ends the program, and the handlers use
    // members that are about to go.
    runner_.join();
  }

  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Runs the closing on the relay's thread and waits for it, so the connections are gone when this
  // returns. The wait is also what lets the handler capture `done` by reference. Called on the
  // relay's own thread it would wait forever.
  void cut() {
    std::promise<void> done;
    asio::post(io_, [&] {
      close_all();
      done.set_value();
    });
    done.get_future().wait();
  }
  // Listens again on the same port. Connections closed by cut() stay closed, so the client has to
  // connect anew.
  void restore() {
    std::promise<void> done;
    asio::post(io_, [&] {
      open();
      done.set_value();
    });
    done.get_future().wait();
  }

  int read_marker_requests() const { return read_markers_.load(); }

 private:
  // One relayed connection with a buffer for each direction, as both directions read at the same
  // time. Handlers hold the pipe by shared_ptr because they also keep references to its sockets
  // and buffers; these stay valid even after the pipe has left `pipes_`.
  struct Pipe {
    tcp::socket client;
    tcp::socket server;
    std::array<char, 16384> up{};
    std::array<char, 16384> down{};
    explicit Pipe(asio::io_context& io) : client(io), server(io) {}
  };

  void open() {
    acceptor_ = std::make_unique<tcp::acceptor>(io_);
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port_);
    acceptor_->open(endpoint.protocol());
    // After a cut, closed connections can linger on the port and make the bind fail. The option
    // has to be set between open and bind to take effect.
    acceptor_->set_option(tcp::acceptor::reuse_address(true));
    acceptor_->bind(endpoint);
    acceptor_->listen();
    accept();
  }

  // Closing a socket makes its pending read finish with an error. That handler then closes and
  // erases a pipe which is already gone from the set, and both are harmless.
  void close_all() {
    if (acceptor_) {
      boost::system::error_code ignored;
      acceptor_->close(ignored);
    }
    for (auto& pipe : pipes_) {
      boost::system::error_code ignored;
      pipe->client.close(ignored);
      pipe->server.close(ignored);
    }
    pipes_.clear();
  }

  // Waits for one connection at a time, and the handler starts the next wait at its end. Closing
  // the acceptor finishes the wait with an error, which ends the chain until open() starts a new
  // one.
  void accept() {
    auto pipe = std::make_shared<Pipe>(io_);
    acceptor_->async_accept(pipe->client, [this, pipe](boost::system::error_code error) {
      if (error)
        return;
      boost::system::error_code connect_error;
      // make_address takes a literal IP address and throws on a host name, so `host_` must be
      // numeric. The connect blocks the relay's thread until it is settled.
      pipe->server.connect(tcp::endpoint(asio::ip::make_address(host_), target_port_),
                           connect_error);
      // If the homeserver can't be reached, nothing keeps the pipe after this handler, so the
      // client's connection closes as well.
      if (!connect_error) {
        pipes_.insert(pipe);
        relay(pipe, pipe->client, pipe->server, pipe->up, true);
        relay(pipe, pipe->server, pipe->client, pipe->down, false);
      }
      accept();
    });
  }

  // Copies one direction in a loop: read a chunk, write all of it, then read again. The next read
  // waits for the write because both use the same buffer. An error or end of stream on a read
  // closes both sides.
  void relay(const std::shared_ptr<Pipe>& pipe, tcp::socket& from, tcp::socket& to,
             std::array<char, 16384>& buffer, bool upstream) {
    from.async_read_some(
        asio::buffer(buffer), [this, pipe, &from, &to, &buffer, upstream](
                                  boost::system::error_code error, std::size_t size) {
          if (error) {
            boost::system::error_code ignored;
            pipe->client.close(ignored);
            pipe->server.close(ignored);
            pipes_.erase(pipe);
            return;
          }
          if (upstream)
            count(std::string_view(buffer.data(), size));
          asio::async_write(to, asio::buffer(buffer.data(), size),
                            [this, pipe, &from, &to, &buffer, upstream](
                                boost::system::error_code write_error, std::size_t) {
                              if (!write_error)
                                relay(pipe, from, to, buffer, upstream);
                            });
        });
  }

  // The space after the path matches a request line such as "POST .../read_markers HTTP/1.1". It
  // works on the raw bytes since the relay carries plain HTTP.
  void count(std::string_view bytes) {
    for (std::size_t at = bytes.find("/read_markers "); at != std::string_view::npos;
         at = bytes.find("/read_markers ", at + 1)) {
      ++read_markers_;
    }
  }

  // Declared first and so destroyed last: the acceptor and the sockets need the context while they
  // are being closed.
  asio::io_context io_;
  // Keeps run() going while a cut leaves nothing to wait for. Without it the thread would end, and
  // the open() posted by restore() would never run.
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::string host_;
  unsigned short target_port_;
  unsigned short port_ = 0;
  std::unique_ptr<tcp::acceptor> acceptor_;
  std::set<std::shared_ptr<Pipe>> pipes_;
  // Raised on the relay's thread and read by the test's, hence atomic.
  std::atomic<int> read_markers_{0};
  std::thread runner_;
};

// Alice is signed in through the core, while Bob uses the server directly, so what Bob reads shows
// what really reached it.
class Sending : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    alice_ = server_.register_user();
    bob_ = server_.register_user();
    // Bob creates the room and thereby has the right to change its power levels later. Alice joins
    // before she signs in, so her sync brings the room from the start.
    const auto created = server_.request("POST", "/_matrix/client/v3/createRoom", bob_.access_token,
                                         json{{"preset", "public_chat"}, {"name", "sending"}});
    ASSERT_EQ(created.status, 200u) << created.body;
    room_id_ = created.json()["room_id"];
    const auto joined = server_.request("POST", build_path("/_matrix/client/v3/join", {room_id_}),
                                        alice_.access_token, json::object());
    ASSERT_EQ(joined.status, 200u) << joined.body;
  }

  // Signs Alice in through the core (at `base_url`), starts sync and waits for the room.
  std::uint64_t sign_in_alice(const std::string& base_url, const std::string& location) {
    // `base_url` may be the relay's or the server's own. `location` names the store, and a later
    // restore must pass the same one to find what this client left there.
    const auto signed_in = call(
        "HalvorClient.loginPassword",
        args(base_url, alice_.user_id, alice_.password, "Halvorsine test", store_config(location)));
    const auto client = handle_of(signed_in);
    session_ = signed_in.value["props"]["session"];
    EXPECT_TRUE(call("HalvorClient.startSync", args(), client).ok);
    // The state and the room store can both be null at first, so they are tested before they are
    // used.
    poll_until([&] {
      return state_of(client) && room_store_of(client) &&
             room_store_of(client)->room(room_id_).has_value();
    });
    return client;
  }

  std::uint64_t open_timeline(std::uint64_t client) {
    const auto opened =
        call("HalvorClient.timelineOf", args(room_id_, json{{"type", "main"}}), client);
    EXPECT_TRUE(opened.ok) << opened.value;
    EXPECT_EQ(opened.value.value("$class", ""), "RoomTimeline") << opened.value;
    return opened.value.value("$handle", std::uint64_t{0});
  }

  // A main timeline of the room without the item list behind it: what the sending methods
  // need, and nothing that follows the store.
  std::uint64_t bare_timeline(std::uint64_t client) {
    // Registered with the hub under the current connection, so it is called and released by handle
    // like an opened one. The null stands where the item list would go.
    auto hub = driver_.runtime().hub();
    return hub->register_object(
        std::make_shared<timeline::RoomTimeline>(
            state_of(client), room_id_, records::TimelineKind{records::TimelineKind::Main{}},
            nullptr, alice_.user_id),
        hub->connection_epoch());
  }

  // Null if the handle names no client or the client has no state yet, which lets callers poll.
  std::shared_ptr<client::ClientState> state_of(std::uint64_t handle) {
    auto object = std::dynamic_pointer_cast<client::HalvorClient>(
        driver_.runtime().hub()->find_object(handle));
    if (!object)
      return nullptr;
    auto state = object->state();
    return state ? *state : nullptr;
  }
  std::shared_ptr<sdk::rooms::RoomStore> room_store_of(std::uint64_t handle) {
    auto state = state_of(handle);
    return state ? state->client->room_store() : nullptr;
  }
  // Expects a signed-in client: the state isn't checked for null here.
  std::vector<sdk::send_queue::LocalEcho> echoes_of(std::uint64_t client) {
    return state_of(client)->send_queue->echoes(room_id_)->get();
  }

  // The newest room messages as Bob reads them.
  std::vector<json> bobs_view() {
    // dir=b gives the newest first. The limit of 30 counts state events too, which are filtered
    // out below, so older messages can fall outside the view.
    const auto answer = server_.request(
        "GET", build_path("/_matrix/client/v3/rooms", {room_id_, "messages"}) + "?dir=b&limit=30",
        bob_.access_token);
    std::vector<json> messages;
    // A failed request reads as no messages, so a poll simply tries again.
    if (answer.status != 200)
      return messages;
    const json page = answer.json();
    for (const auto& event : page["chunk"])
      if (event.value("type", "") == "m.room.message")
        messages.push_back(event);
    return messages;
  }
  // Compares the whole body. With several equal messages the newest is returned.
  std::optional<json> bob_sees(const std::string& body) {
    for (const auto& event : bobs_view())
      if (event["content"].value("body", "") == body)
        return event;
    return std::nullopt;
  }
  bool wait_for_bob_to_see(const std::string& body) {
    if (poll_until([&] { return bob_sees(body).has_value(); }))
      return true;
    // On a timeout, what Bob does see is reported, to tell a missing message from an altered one.
    for (const auto& event : bobs_view())
      ADD_FAILURE() << "bob sees " << event.dump();
    return false;
  }

  void expect_null(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.value;
    EXPECT_TRUE(answer.value.is_null()) << answer.value;
  }

  TestHomeserver server_ = TestHomeserver::from_environment();
  RegisteredUser alice_;
  RegisteredUser bob_;
  std::string room_id_;
  json session_;
};

TEST_F(Sending, TextReachesTheOtherUserAndARefusalShowsFailed) {
  const auto client = sign_in_alice(server_.base_url(), "acct");
  const auto timeline = open_timeline(client);

  // The second argument is the event to reply to; null sends a plain message.
  expect_null(call("RoomTimeline.sendText", args("hello *world*", nullptr), timeline));
  ASSERT_TRUE(wait_for_bob_to_see("hello *world*"));
  const auto seen = *bob_sees("hello *world*");
  EXPECT_EQ(seen["sender"], alice_.user_id);
  // The body keeps the text as typed, and the Markdown is rendered in formatted_body: *world*
  // becomes <em>world</em>.
  EXPECT_EQ(seen["content"]["format"], "org.matrix.custom.html");
  EXPECT_EQ(seen["content"]["formatted_body"], "hello <em>world</em>");

  // A reply to Bob mentions him.
  const auto bobs = server_.request(
      "PUT", build_path("/_matrix/client/v3/rooms", {room_id_, "send", "m.room.message", "b1"}),
      bob_.access_token, json{{"msgtype", "m.text"}, {"body", "from bob"}});
  ASSERT_EQ(bobs.status, 200u);
  const std::string bobs_id = bobs.json()["event_id"];
  expect_null(call("RoomTimeline.sendText", args("answer", bobs_id), timeline));
  ASSERT_TRUE(wait_for_bob_to_see("answer"));
  const auto reply = *bob_sees("answer");
  EXPECT_EQ(reply["content"]["m.relates_to"]["m.in_reply_to"]["event_id"], bobs_id);
  EXPECT_EQ(reply["content"]["m.mentions"]["user_ids"], json::array({bob_.user_id}));
  // "txn:" marks a message by its transaction id, as in retrySend below. A reply needs an event
  // id, so this is refused.
  EXPECT_EQ(call("RoomTimeline.sendText", args("x", "txn:abc"), timeline).value["code"],
            "invalidId");

  // Bob takes the right to speak away: the next message is refused and waits as failed.
  const auto power = server_.request(
      "PUT", build_path("/_matrix/client/v3/rooms", {room_id_, "state", "m.room.power_levels", ""}),
      bob_.access_token, json{{"events_default", 50}});
  // The new content replaces the old levels and has no entry for Alice. She stands at 0, below the
  // 50 now needed to send, so the server forbids her next message.
  ASSERT_EQ(power.status, 200u) << power.body;
  expect_null(call("RoomTimeline.sendText", args("refused", nullptr), timeline));
  // Sending goes on after sendText has answered, so the refusal shows up in the queue's echoes;
  // the newest is the last.
  ASSERT_TRUE(poll_until([&] {
    const auto echoes = echoes_of(client);
    return !echoes.empty() && echoes.back().state == sdk::send_queue::SendState::failed;
  }));
  const auto failed = echoes_of(client).back();
  EXPECT_EQ(failed.errcode, "M_FORBIDDEN");
  EXPECT_FALSE(failed.error->empty());

  // The null answer says that the retry was accepted, not that the message was sent: the room
  // still forbids it.
  expect_null(call("RoomTimeline.retrySend", args("txn:" + failed.transaction_id), timeline));
  // An unknown transaction id and the event id of a delivered message share one code, so the
  // message text tells them apart.
  EXPECT_EQ(call("RoomTimeline.retrySend", args("txn:nothing"), timeline).value,
            error("invalidId", "invalid identifier: no such message"));
  EXPECT_EQ(call("RoomTimeline.retrySend", args(bobs_id), timeline).value,
            error("invalidId", "invalid identifier: already sent"));
}

TEST_F(Sending, QueuedWhileTheServerIsAwayIsSentWhenItReturnsAlsoAfterARestart) {
  CuttableRelay relay(server_.state().host, server_.state().port);
  // Only the core goes through the relay. Bob's requests reach the server directly and still work
  // during the cut.
  auto client = sign_in_alice(relay.base_url(), "acct");
  auto timeline = bare_timeline(client);

  relay.cut();
  expect_null(call("RoomTimeline.sendText", args("while away", nullptr), timeline));
  // Leaves time for a message that got through by mistake to arrive; checked at once, its absence
  // would prove little.
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(bob_sees("while away"));
  relay.restore();
  ASSERT_TRUE(wait_for_bob_to_see("while away"));

  // Queued, then the program ends before the server is back.
  relay.cut();
  expect_null(call("RoomTimeline.sendText", args("across a restart", nullptr), timeline));
  // Both handles are given up while the relay is still cut, so the old client has no server to
  // send to as it ends. The message then has to come from what was stored.
  driver_.release(timeline);
  driver_.release(client);
  std::this_thread::sleep_for(500ms);
  relay.restore();
  // Uses the saved session instead of the password, and the same store location, where the queued
  // message waits.
  const auto restored = call("HalvorClient.restore", args(session_, store_config("acct")));
  client = handle_of(restored);
  ASSERT_TRUE(wait_for_bob_to_see("across a restart"));
  // Adds 1 for each matching body. Seeing the message once isn't enough, since a restored queue
  // might send it twice.
  std::size_t copies = 0;
  for (const auto& event : bobs_view())
    copies += event["content"].value("body", "") == "across a restart";
  EXPECT_EQ(copies, 1u);
}

TEST_F(Sending, MarkAsReadSendsOneRequestThenNone) {
  CuttableRelay relay(server_.state().host, server_.state().port);
  const auto client = sign_in_alice(relay.base_url(), "acct");
  const auto timeline = open_timeline(client);
  const auto sent = server_.request(
      "PUT", build_path("/_matrix/client/v3/rooms", {room_id_, "send", "m.room.message", "r1"}),
      bob_.access_token, json{{"msgtype", "m.text"}, {"body", "read me"}});
  ASSERT_EQ(sent.status, 200u);
  const std::string event_id = sent.json()["event_id"];
  // With a null argument markAsRead names no event itself, so Bob's message must be the newest in
  // the store before the call.
  ASSERT_TRUE(poll_until([&] {
    auto items = room_store_of(client)->latest_events(room_id_, 5);
    return items && !items->empty() && items->back().event_id == event_id;
  }));

  expect_null(call("RoomTimeline.markAsRead", args(nullptr), timeline));
  // Checked without polling, so the call must not answer before its request has passed through the
  // relay.
  EXPECT_EQ(relay.read_marker_requests(), 1);
  expect_null(call("RoomTimeline.markAsRead", args(nullptr), timeline));
  // The client's own method has to notice as well that the room is already read, though the first
  // mark came through the timeline.
  expect_null(call("HalvorClient.markRoomAsRead", args(room_id_, false), client));
  EXPECT_EQ(relay.read_marker_requests(), 1);

  const auto fully_read = server_.request(
      "GET",
      build_path("/_matrix/client/v3/user",
                 {alice_.user_id, "rooms", room_id_, "account_data", "m.fully_read"}),
      alice_.access_token);
  EXPECT_EQ(fully_read.json()["event_id"], event_id);
  EXPECT_EQ(call("HalvorClient.markRoomAsRead", args("!nowhere:example.org"), client).value["code"],
            "unknownRoom");
}

TEST_F(Sending, OthersTypingReachesTheWatchWithoutTheOwnUser) {
  const auto client = sign_in_alice(server_.base_url(), "acct");
  const auto timeline = open_timeline(client);
  expect_null(call("RoomTimeline.watchTyping", args(31), timeline));
  // Alice types as well; otherwise her absence from the watch would show nothing.
  expect_null(call("RoomTimeline.setTyping", args(true), timeline));
  expect_null(call("RoomTimeline.setTyping", args(true), timeline));

  const auto typing = server_.request(
      "PUT", build_path("/_matrix/client/v3/rooms", {room_id_, "typing", bob_.user_id}),
      bob_.access_token, json{{"typing", true}, {"timeout", 30000}});
  ASSERT_EQ(typing.status, 200u);
  // A list of exactly one user is taken as Bob's. If Alice were wrongly reported, the check over
  // all events below would catch it.
  ASSERT_TRUE(poll_until([&] {
    for (const auto& item : driver_.events_for(31))
      if (json::parse(item).size() == 1)
        return true;
    return false;
  }));
  for (const auto& item : driver_.events_for(31)) {
    for (const auto& user : json::parse(item))
      EXPECT_NE(user["userId"], alice_.user_id) << item;
  }
  // Each match overwrites the one before, so the latest single-user list is kept.
  json bob_typing;
  for (const auto& item : driver_.events_for(31))
    if (json::parse(item).size() == 1)
      bob_typing = json::parse(item)[0];
  EXPECT_EQ(bob_typing["userId"], bob_.user_id);
  EXPECT_TRUE(bob_typing.contains("displayName"));

  EXPECT_EQ(call("RoomTimeline.setTyping", args(nullptr), timeline).value["code"], "sdk");
}

// The users the server reports as typing in a room, as another member's incremental syncs see
// them. Each sync starts where the last ended: the server answers a repeated request from a cache.
class TypingSeenBy {
 public:
  // The first sync is used for its token alone and its typing users are dropped. Create this
  // before the typing it should see.
  TypingSeenBy(const TestHomeserver& server, RegisteredUser viewer, std::string room_id)
      : server_(server), viewer_(std::move(viewer)), room_id_(std::move(room_id)) {
    since_ = sync("/_matrix/client/v3/sync?timeout=0").at("next_batch");
  }

  // The server sends m.typing when the list changes, so the last one is kept across quiet syncs.
  // For example, [alice] followed by a sync without typing still answers true, and a later empty
  // list answers false.
  bool includes(const std::string& user_id) {
    const auto body = sync("/_matrix/client/v3/sync?timeout=0&since=" +
                           test_homeserver::percent_encode(since_));
    since_ = body.at("next_batch");
    // A sync with no news may leave out any of these levels, so each falls back to an empty
    // object.
    const auto joined = body.value("rooms", json::object()).value("join", json::object());
    const auto room = joined.value(room_id_, json::object());
    for (const auto& event : room.value("ephemeral", json::object()).value("events", json::array()))
      if (event["type"] == "m.typing")
        users_ = event["content"]["user_ids"];
    return std::find(users_.begin(), users_.end(), user_id) != users_.end();
  }

 private:
  json sync(const std::string& target) const {
    return server_.request("GET", target, viewer_.access_token).json();
  }

  // Held by reference, so the homeserver object must outlive this one.
  const TestHomeserver& server_;
  const RegisteredUser viewer_;
  const std::string room_id_;
  std::string since_;
  json users_ = json::array();
};

TEST_F(Sending, StoppingTypingEndsTheNoticeOnTheServer) {
  const auto client = sign_in_alice(server_.base_url(), "acct");
  const auto timeline = open_timeline(client);
  TypingSeenBy bobs_view(server_, bob_, room_id_);
  expect_null(call("RoomTimeline.setTyping", args(true), timeline));
  // Must succeed first: Alice's absence below means something only after she has been seen typing.
  ASSERT_TRUE(poll_until([&] { return bobs_view.includes(alice_.user_id); }));
  expect_null(call("RoomTimeline.setTyping", args(false), timeline));
  EXPECT_TRUE(poll_until([&] { return !bobs_view.includes(alice_.user_id); }));
}

}  // namespace
}  // namespace halvorsine::integration
