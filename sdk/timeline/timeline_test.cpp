/*
 * Builds real timelines against a stub homeserver and checks that events written to the room store
 * while a timeline can't take them still reach its items. Each test fills the store, builds a
 * timeline through the fixture, lets writes land at an awkward moment and then drives the
 * fixture's io_context until the expected event shows. The timeline's tasks get to run only while
 * a fixture helper pumps that io_context, so a test controls what they miss. The stub's handler
 * shares `thread_replies_` with the test body, under `mutex_`.
 */
#include "sdk/timeline/timeline.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>

#include "sdk/client/client_builder.hpp"
#include "sdk/http/testing/run_task.hpp"
#include "sdk/http/testing/stub_server.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::sdk::timeline {
namespace {

using nlohmann::json;

constexpr const char* kRoom = "!room:s";

// `extra` is merged into the content, so a key it shares with the defaults replaces them. All
// events carry one timestamp, so their times can't tell them apart in order.
json message(const std::string& id, json extra = json::object()) {
  json content = {{"msgtype", "m.text"}, {"body", id}};
  content.update(extra);
  return {{"event_id", id},
          {"type", "m.room.message"},
          {"sender", "@ann:s"},
          {"origin_server_ts", 1709287200000},
          {"content", content}};
}

json thread_reply(const std::string& id) {
  return message(id, {{"m.relates_to", {{"rel_type", "m.thread"}, {"event_id", "$root"}}}});
}

// A failed ASSERT_TRUE leaves only this helper: the test is marked as failed, but its body goes
// on.
void cache_events(rooms::RoomStore& store, const json& events) {
  auto written = store.write([&](rooms::RoomStoreWriter& writer) -> Expected<Unit, Error> {
    if (auto joined = writer.set_membership(kRoom, rooms::Membership::join); !joined)
      return joined;
    return writer.append_timeline(kRoom, events, false, std::nullopt);
  });
  ASSERT_TRUE(written) << written.error().message();
}

bool shows(Timeline& timeline, const std::string& id) {
  for (const auto& item : timeline.items().get())
    if (item.id() == id)
      return true;
  return false;
}

// A signed-in client over a store of its own. The server knows the thread of "$root": the
// root and the replies in `thread_replies_` (newest first).
class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client::ClientBuilder builder(io_.get_executor());
    builder.homeserver_url(stub_.url("/"))
        .store(store::StoreSettings{data_.path(), "account", std::nullopt});
    auto built = http::testing::run_task(io_, builder.build());
    ASSERT_TRUE(built) << built.error().message();
    client_ = *built;
    // The session is restored instead of logged in, because the stub answers 404 to all but
    // relations and event requests. A fatal failure here keeps the test body from running.
    client::MatrixSession session{{*ids::parse_user_id("@ann:s"), "DEVICE"}, {"token", "refresh"}};
    auto restored = http::testing::run_task(io_, client_->restore_session(session));
    ASSERT_TRUE(restored) << restored.error().message();
  }

  void TearDown() override {
    // The client goes first, and the poll then runs the handlers its end left ready. Without the
    // restart, a context that had run out of work would stay stopped and poll would run nothing.
    client_.reset();
    io_.restart();
    io_.poll();
  }

  std::shared_ptr<Timeline> build(TimelineSetup setup) {
    auto future = http::testing::spawn_task(io_, Timeline::build(std::move(setup)));
    // A context stopped by an earlier run makes run_one_for return at once, and the build would
    // never advance.
    io_.restart();
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      io_.run_one_for(std::chrono::milliseconds(100));
    auto built = future.get();
    if (!built)
      ADD_FAILURE() << built.error().message();
    return built ? *built : nullptr;
  }

  // Runs the timeline's tasks until it shows `id`, for at most a few seconds.
  bool wait_to_show(Timeline& timeline, const std::string& id) {
    // The items are checked before the first handler runs, so an event already shown costs no
    // wait, and once more at the end for one that came in the last slice.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!shows(timeline, id) && std::chrono::steady_clock::now() < give_up)
      io_.run_one_for(std::chrono::milliseconds(50));
    return shows(timeline, id);
  }

  void serve_thread_replies(json replies) {
    // Pairs with the lock in `handle`, so a request sees either the old list or the new one,
    // whole.
    std::lock_guard lock(mutex_);
    thread_replies_ = std::move(replies);
  }

  http::testing::StubResponse handle(const http::testing::StubRequest& request) {
    http::testing::StubResponse response;
    response.status = 200;
    std::lock_guard lock(mutex_);
    // An event request gets "$root" whatever id it names.
    if (request.target.find("/relations/") != std::string::npos)
      response.body = json{{"chunk", thread_replies_}}.dump();
    else if (request.target.find("/event/") != std::string::npos)
      response.body = message("$root").dump();
    else
      response.status = 404;
    return response;
  }

  // The order of the members matters: they are destroyed from the last to the first, so the client
  // goes before the io_context, and the stub before the mutex and the replies its handler uses.
  store::testing::TempDirectory data_;
  std::mutex mutex_;
  json thread_replies_ = json::array();
  http::testing::StubServer stub_{
      [this](const http::testing::StubRequest& request) { return handle(request); }};
  boost::asio::io_context io_;
  std::shared_ptr<client::Client> client_;
};

TEST_F(TimelineTest, AWriteLandingWhileTheTimelineLoadsIsTakenOnceItFollows) {
  auto store = client_->room_store();
  cache_events(*store, json::array({message("$a")}));
  // Sync writes $b after the timeline has read the store and before it follows the store's
  // changes: the filter runs in between, while the first items are built.
  bool written = false;
  TimelineSetup setup;
  setup.client = client_;
  setup.room_id = kRoom;
  setup.focus = focus::Live{true};
  setup.filter = [&](const json& event) {
    if (!written) {
      // Set before the write, so that no later filter call writes "$b" again.
      written = true;
      cache_events(*store, json::array({message("$b")}));
    }
    return default_event_filter(event);
  };
  auto timeline = build(std::move(setup));
  ASSERT_TRUE(timeline);
  ASSERT_TRUE(written);
  EXPECT_TRUE(shows(*timeline, "$a"));
  EXPECT_TRUE(wait_to_show(*timeline, "$b"));
}

TEST_F(TimelineTest, AThreadLoadsAfreshWhenItsFollowingSkippedWrites) {
  auto store = client_->room_store();
  cache_events(*store, json::array({message("$root")}));
  // "$r1" is served but never cached, so seeing it proves that the thread came from the server.
  serve_thread_replies(json::array({thread_reply("$r1")}));
  TimelineSetup setup;
  setup.client = client_;
  setup.room_id = kRoom;
  setup.focus = focus::Thread{"$root"};
  auto timeline = build(std::move(setup));
  ASSERT_TRUE(timeline);
  EXPECT_TRUE(shows(*timeline, "$r1"));
  // More writes than a follower keeps while it does not run; the one reply among them is
  // neither the first nor among the last.
  serve_thread_replies(json::array({thread_reply("$t50"), thread_reply("$r1")}));
  // "$t50" is the 51st of 200 writes, with 149 after it. The loop doesn't pump the io_context, so
  // the timeline gets no turn between them.
  for (int i = 0; i < 200; ++i) {
    const std::string id = "$t" + std::to_string(i);
    cache_events(*store, json::array({i == 50 ? thread_reply(id) : message(id)}));
  }
  EXPECT_TRUE(wait_to_show(*timeline, "$t50"));
  EXPECT_TRUE(shows(*timeline, "$r1"));
}

}  // namespace
}  // namespace halvorsine::sdk::timeline
