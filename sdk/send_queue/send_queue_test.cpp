#include "sdk/send_queue/send_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "sdk/rooms/testing/room_store_fixture.hpp"
#include "sdk/send_queue/send_queue_table.hpp"
#include "sdk/store/store_lock.hpp"

namespace halvorsine::sdk::send_queue {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr const char* kRoom = "!room:example.org";

// What the stand-in server answers to each send, in turn; success with a made-up event id once
// the script is used up. Every attempt is recorded, also those that find it unreachable.
class ScriptedServer {
 public:
  void answer_next(std::function<Expected<std::string, Error>(const OutgoingEvent&)> answer) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(answer));
  }
  // Every send fails as if the server were unreachable, until `reachable`.
  void unreachable() { down_ = true; }
  void reachable() { down_ = false; }

  // The events the server accepted or refused with an answer.
  std::vector<OutgoingEvent> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // Every send that was tried, reachable or not.
  std::vector<OutgoingEvent> attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

  EventSender sender() {
    return [this](const OutgoingEvent& event) -> asio::awaitable<Expected<std::string, Error>> {
      co_return answer(event);
    };
  }

 private:
  Expected<std::string, Error> answer(const OutgoingEvent& event) {
    std::lock_guard lock(mutex_);
    attempts_.push_back(event);
    if (down_)
      return unexpected(Error::transport("connection refused"));
    sent_.push_back(event);
    if (!script_.empty()) {
      auto next = std::move(script_.front());
      script_.pop_front();
      return next(event);
    }
    return "$" + event.transaction_id;
  }

  mutable std::mutex mutex_;
  std::atomic<bool> down_{false};
  std::deque<std::function<Expected<std::string, Error>(const OutgoingEvent&)>> script_;
  std::vector<OutgoingEvent> sent_;
  std::vector<OutgoingEvent> attempts_;
};

// Polls `done` until it holds or five seconds have passed; answers whether it held.
bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

Expected<std::string, Error> refused(const OutgoingEvent&) {
  return unexpected(Error(MatrixErrorResponse{403, "M_FORBIDDEN", "you may not", {}, "{}"}));
}

class SendQueueTest : public rooms::testing::RoomStoreFixture {
 protected:
  void SetUp() override {
    RoomStoreFixture::SetUp();
    runner_ = std::thread([this] { io_.run(); });
  }
  void TearDown() override {
    queue_.reset();
    work_.reset();
    io_.stop();
    runner_.join();
  }

  void start_queue(bool with_room_store = false) {
    SendQueue::Parts parts;
    parts.executor = io_.get_executor();
    parts.store = [this] { return account; };
    parts.room_store = [this, with_room_store] {
      return with_room_store ? rooms : std::shared_ptr<rooms::RoomStore>();
    };
    parts.sender = server_.sender();
    parts.delays = {5ms, 20ms};
    queue_ = SendQueue::start(std::move(parts));
  }

  // Runs `task` on the queue's thread and waits for its result.
  template <class T>
  T run(asio::awaitable<T> task) {
    auto wrapped = [](asio::awaitable<T> inner) -> asio::awaitable<std::optional<T>> {
      co_return co_await std::move(inner);
    };
    return *asio::co_spawn(io_, wrapped(std::move(task)), asio::use_future).get();
  }

  LocalEcho enqueue(const std::string& body) {
    auto queued =
        run(queue_->enqueue(kRoom, "m.room.message", nlohmann::json{{"body", body}}.dump()));
    EXPECT_TRUE(queued) << queued.error();
    return queued ? *queued : LocalEcho{};
  }

  std::vector<LocalEcho> echoes() { return queue_->echoes(kRoom)->get(); }

  // The entries as the store keeps them.
  std::vector<LocalEcho> stored() {
    std::vector<LocalEcho> kept;
    const auto read =
        account->transaction([&](store::StoreTransaction& tx) -> Expected<Unit, Error> {
          auto entries = load_entries(tx);
          if (!entries)
            return unexpected(std::move(entries.error()));
          kept = std::move(*entries);
          return Unit{};
        });
    EXPECT_TRUE(read) << read.error();
    return kept;
  }

  // A restart: stops the queue, waits until the store is closed (the queue's tasks and their
  // store work have let go of it), and opens the stores again.
  void restart_stores() {
    std::weak_ptr<SendQueue> stopping = queue_;
    std::weak_ptr<store::AccountStore> closing = account;
    queue_.reset();
    rooms.reset();
    account.reset();
    ASSERT_TRUE(eventually([&] { return stopping.expired() && closing.expired(); }));
    // The last holder may still be closing it on its own thread: free once its lock is.
    ASSERT_TRUE(eventually(
        [&] { return store::StoreLock::acquire(temp.path() / "account", "account").has_value(); }));
    reopen();
  }

  // Waits until the room's echoes satisfy `done`; answers them.
  std::vector<LocalEcho> wait_for(const std::function<bool(const std::vector<LocalEcho>&)>& done) {
    auto current = echoes();
    eventually([&] { return done(current = echoes()); });
    return current;
  }

  static bool all_sent(const std::vector<LocalEcho>& echoes, std::size_t count) {
    if (echoes.size() != count)
      return false;
    for (const auto& echo : echoes)
      if (echo.state != SendState::sent)
        return false;
    return true;
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
  std::thread runner_;
  ScriptedServer server_;
  std::shared_ptr<SendQueue> queue_;
};

TEST_F(SendQueueTest, SendsInQueueOrderUnderTheirTransactionIds) {
  start_queue();
  const auto first = enqueue("one");
  const auto second = enqueue("two");
  const auto third = enqueue("three");
  EXPECT_NE(first.transaction_id, second.transaction_id);

  const auto done = wait_for([](const auto& e) { return all_sent(e, 3); });
  ASSERT_TRUE(all_sent(done, 3));
  const auto sent = server_.sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].transaction_id, first.transaction_id);
  EXPECT_EQ(sent[1].transaction_id, second.transaction_id);
  EXPECT_EQ(sent[2].transaction_id, third.transaction_id);
  EXPECT_EQ(sent[0].room_id, kRoom);
  EXPECT_EQ(sent[0].content, R"({"body":"one"})");
  EXPECT_EQ(done[0].event_id, "$" + first.transaction_id);
  EXPECT_FALSE(done[0].can_retry);
}

TEST_F(SendQueueTest, WhatWasQueuedWhileUnreachableIsSentAfterARestart) {
  server_.unreachable();
  start_queue();
  const auto first = enqueue("one");
  const auto second = enqueue("two");
  // The queue keeps trying the first while the server is away; the second waits behind it, and
  // both stay queued.
  ASSERT_TRUE(eventually([&] { return server_.attempts().size() >= 2; }));
  for (const auto& attempt : server_.attempts())
    EXPECT_EQ(attempt.transaction_id, first.transaction_id);
  EXPECT_TRUE(server_.sent().empty());
  for (const auto& echo : echoes())
    EXPECT_EQ(echo.state, SendState::sending);
  restart_stores();

  server_.reachable();
  start_queue();
  const auto done = wait_for([](const auto& e) { return all_sent(e, 2); });
  ASSERT_TRUE(all_sent(done, 2));
  const auto sent = server_.sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].transaction_id, first.transaction_id);
  EXPECT_EQ(sent[1].transaction_id, second.transaction_id);
  EXPECT_EQ(sent[1].content, R"({"body":"two"})");

  // Sent entries leave the store: a third start has nothing to send.
  restart_stores();
  start_queue();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server_.sent().size(), 2u);
  EXPECT_TRUE(echoes().empty());
}

TEST_F(SendQueueTest, ARefusalFailsTheEntryAndHoldsTheRoomUntilItIsRetried) {
  server_.answer_next(refused);
  start_queue();
  const auto first = enqueue("one");
  const auto second = enqueue("two");

  auto current =
      wait_for([](const auto& e) { return !e.empty() && e[0].state == SendState::failed; });
  ASSERT_EQ(current.size(), 2u);
  EXPECT_EQ(current[0].state, SendState::failed);
  EXPECT_EQ(current[0].errcode, "M_FORBIDDEN");
  EXPECT_NE(current[0].error->find("you may not"), std::string::npos);
  EXPECT_TRUE(current[0].can_retry);
  EXPECT_EQ(current[1].state, SendState::sending);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(server_.sent().size(), 1u);  // the second waits behind the failed one

  // The failure is kept across a restart, still holding the room.
  restart_stores();
  start_queue();
  current = wait_for([](const auto& e) { return e.size() == 2; });
  ASSERT_EQ(current.size(), 2u);
  EXPECT_EQ(current[0].state, SendState::failed);
  EXPECT_EQ(current[0].errcode, "M_FORBIDDEN");

  ASSERT_TRUE(run(queue_->retry(kRoom, first.transaction_id)));
  const auto done = wait_for([](const auto& e) { return all_sent(e, 2); });
  ASSERT_TRUE(all_sent(done, 2));
  EXPECT_EQ(server_.sent().back().transaction_id, second.transaction_id);

  EXPECT_EQ(run(queue_->retry(kRoom, first.transaction_id)).error().message(), "already sent");
  EXPECT_EQ(run(queue_->retry(kRoom, "unknown")).error().message(), "no such message");
}

TEST_F(SendQueueTest, ARefusalWithATextThatIsNotUtf8IsKeptAcrossARestart) {
  // A proxy's error page cut in the middle of a character.
  server_.answer_next([](const OutgoingEvent&) -> Expected<std::string, Error> {
    return unexpected(Error(OtherErrorResponse{403, "Forbidden \xE2\x82"}));
  });
  start_queue();
  enqueue("one");
  auto current =
      wait_for([](const auto& e) { return !e.empty() && e[0].state == SendState::failed; });
  ASSERT_EQ(current.size(), 1u);
  ASSERT_EQ(current[0].state, SendState::failed);
  ASSERT_TRUE(eventually([&] {
    const auto kept = stored();
    return kept.size() == 1 && kept[0].state == SendState::failed;
  }));

  restart_stores();
  start_queue();
  current = wait_for([](const auto& e) { return !e.empty(); });
  ASSERT_EQ(current.size(), 1u);
  EXPECT_EQ(current[0].state, SendState::failed);
  ASSERT_TRUE(current[0].error);
  EXPECT_NE(current[0].error->find("Forbidden"), std::string::npos);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(server_.sent().size(), 1u);  // not sent again after the restart
}

TEST_F(SendQueueTest, AbortDropsAWaitingEntryAndReplaceChangesItsContent) {
  server_.unreachable();
  start_queue();
  const auto first = enqueue("one");
  const auto second = enqueue("two");
  ASSERT_TRUE(eventually([&] { return !server_.attempts().empty(); }));
  // The second one waits behind the first, so it is never on its way.
  EXPECT_TRUE(*run(queue_->replace_content(kRoom, second.transaction_id, R"({"body":"2"})")));
  EXPECT_EQ(echoes().back().content, R"({"body":"2"})");
  EXPECT_TRUE(*run(queue_->abort(kRoom, second.transaction_id)));
  EXPECT_FALSE(*run(queue_->abort(kRoom, "unknown")));
  server_.reachable();
  const auto done = wait_for([](const auto& e) { return all_sent(e, 1); });
  ASSERT_TRUE(all_sent(done, 1));
  EXPECT_EQ(done[0].transaction_id, first.transaction_id);
}

TEST_F(SendQueueTest, RoomsNotJoinedAreRefusedAndStoredEventsForgotten) {
  start_queue(true);
  auto missing = run(queue_->enqueue(kRoom, "m.room.message", "{}"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "the room is now missing from the client");

  ASSERT_TRUE(rooms->write(
      [](rooms::RoomStoreWriter& w) { return w.set_membership(kRoom, rooms::Membership::leave); }));
  auto left = run(queue_->enqueue(kRoom, "m.room.message", "{}"));
  ASSERT_FALSE(left);
  EXPECT_EQ(left.error().message(), "the room isn't in the joined state");

  ASSERT_TRUE(rooms->write(
      [](rooms::RoomStoreWriter& w) { return w.set_membership(kRoom, rooms::Membership::join); }));
  const auto echo = enqueue("hello");
  auto sent = wait_for([](const auto& e) { return all_sent(e, 1); });
  ASSERT_TRUE(all_sent(sent, 1));

  // Sync stores the server's copy: the echo goes.
  const auto event = nlohmann::json{{"type", "m.room.message"},
                                    {"event_id", "$" + echo.transaction_id},
                                    {"sender", "@me:example.org"},
                                    {"origin_server_ts", 1},
                                    {"content", {{"body", "hello"}}}};
  ASSERT_TRUE(rooms->write([&](rooms::RoomStoreWriter& w) {
    return w.append_timeline(kRoom, nlohmann::json::array({event}), false, std::nullopt);
  }));
  EXPECT_TRUE(wait_for([](const auto& e) { return e.empty(); }).empty());
}

}  // namespace
}  // namespace halvorsine::sdk::send_queue
