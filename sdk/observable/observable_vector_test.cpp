/*
 * Replays published batches onto a plain vector and compares it with the source, under concurrent
 * publishers, a throwing batch and a subscriber past the queue limit. Other tests compare single
 * batches, or end a pending wait by cancelling it, destroying its subscriber or shutting down its
 * context. Batches queue without a running context, so many tests publish first and run the
 * io_context afterwards. A mirror leaves its loop only when the vector is gone, which decides how
 * each test has to stop its context.
 */
#include "sdk/observable/observable_vector.hpp"

#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>
#include <random>
#include <thread>

namespace halvorsine::sdk {
namespace {

namespace asio = boost::asio;

// Applies every batch a subscriber receives until the end of the stream.
struct Mirror {
  std::vector<int> items;
  std::size_t batches = 0;
  // Turns false at the first diff that does not fit the items and stays false, so one check at the
  // end covers the whole stream.
  bool consistent = true;
};

asio::awaitable<void> mirror(VectorSubscriber<int> subscriber, Mirror& out) {
  while (auto batch = co_await subscriber.next()) {
    ++out.batches;
    for (const auto& change : *batch)
      out.consistent &= apply_diff(out.items, change);
  }
}

// One random change, chosen to fit the vector as it is inside the batch.
void random_change(VectorEditor<int>& e, std::mt19937& random) {
  // The bound must be at least 1, since 0 would wrap around to the largest size. Callers therefore
  // check for an empty vector or pass size + 1.
  const auto pick = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  const int value = static_cast<int>(random() % 1000);
  const std::size_t size = e.size();
  switch (pick(11)) {
    case 0:
      e.append({value, value + 1, value + 2});
      break;
    case 1:
      // Clearing comes up once in 220 changes and the reset below once in 110, which gives the
      // vector room to grow in between.
      if (pick(20) == 0)
        e.clear();
      break;
    case 2:
      e.push_front(value);
      break;
    case 3:
      e.push_back(value);
      break;
    case 4:
      e.pop_front();
      break;
    case 5:
      e.pop_back();
      break;
    case 6:
      // Index size is allowed and inserts at the end, so the range has size + 1 choices.
      e.insert(pick(size + 1), value);
      break;
    case 7:
      if (size > 0)
        e.set(pick(size), value);
      break;
    case 8:
      if (size > 0)
        e.remove(pick(size));
      break;
    case 9:
      e.truncate(size == 0 ? 0 : pick(size + 1));
      break;
    default:
      if (pick(10) == 0)
        e.reset({value});
      break;
  }
}

TEST(ObservableVector, DiffsAppliedBySubscribersReproduceTheVector) {
  asio::io_context io;
  auto vector = std::make_unique<ObservableVector<int>>(std::vector<int>{1, 2, 3});
  Mirror early;
  // The subscription is made here, before any publisher starts, and moves into the coroutine,
  // which owns it from then on.
  asio::co_spawn(io, mirror(vector->subscribe(), early), asio::detached);
  std::thread runner([&] { io.run(); });

  // Several publishing threads, single changes and multi-change batches mixed.
  std::vector<std::thread> publishers;
  for (unsigned seed = 1; seed <= 4; ++seed) {
    // The seed is captured by value because the loop changes it while the threads run.
    publishers.emplace_back([&vector, seed] {
      std::mt19937 random(seed);
      for (int i = 0; i < 2000; ++i) {
        const auto changes = 1 + random() % 4;
        // The batch holds the vector's lock throughout, so the size that a random change reads
        // still holds when it is applied.
        vector->batch([&](auto& e) {
          for (unsigned c = 0; c < changes; ++c)
            random_change(e, random);
        });
      }
    });
  }
  // After these joins nothing changes the vector, so the late reset and the expected items are the
  // same state.
  for (auto& publisher : publishers)
    publisher.join();

  Mirror late;  // subscribes after everything: starts from a reset to the current items
  // The early mirror's pending wait keeps the context running, so its thread is still there to run
  // this one.
  asio::co_spawn(io, mirror(vector->subscribe(), late), asio::detached);
  const auto expected = vector->get();
  vector.reset();  // ends both streams after what was queued
  // Both mirrors are written on the runner's thread and may be read only after this join.
  runner.join();

  EXPECT_TRUE(early.consistent);
  EXPECT_EQ(early.items, expected);
  EXPECT_TRUE(late.consistent);
  EXPECT_EQ(late.items, expected);
  EXPECT_EQ(late.batches, 1u);
}

TEST(ObservableVector, ALateSubscriberStartsWithAResetOfTheCurrentItems) {
  ObservableVector<std::string> vector({"a", "b"});
  vector.push_back("c");
  // Subscribing before the removal fixes the first batch at a, b, c; the removal then arrives as a
  // batch of its own.
  auto subscriber = vector.subscribe();
  vector.remove(0);

  asio::io_context io;
  std::vector<VectorDiffBatch<std::string>> received;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // Exactly two batches are queued. The vector is still alive, so a third wait would keep
        // the context running forever.
        for (int i = 0; i < 2; ++i)
          received.push_back(*co_await subscriber.next());
      },
      asio::detached);
  io.run();

  using Batch = VectorDiffBatch<std::string>;
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], (Batch{diff::Reset<std::string>{{"a", "b", "c"}}}));
  EXPECT_EQ(received[1], (Batch{diff::Remove{0}}));
}

TEST(ObservableVector, EachChangeKindIsPublishedAsItsDiff) {
  ObservableVector<int> vector;
  auto subscriber = vector.subscribe();
  vector.append({1, 2});
  vector.push_front(0);
  vector.push_back(3);
  // The items are 0, 1, 2, 3 before this line and 0, 1, 9, 2, 3 after it. Setting index 0 gives 7,
  // 1, 9, 2, 3, so the removal returns 1, the pops return 7 and 3, and 9, 2 is left to truncate.
  vector.insert(2, 9);
  vector.set(0, 7);
  EXPECT_EQ(vector.remove(1), 1);
  EXPECT_EQ(vector.pop_front(), 7);
  EXPECT_EQ(vector.pop_back(), 3);
  vector.truncate(1);
  vector.truncate(5);  // nothing to cut: no batch
  vector.reset({4, 5});
  vector.clear();
  EXPECT_EQ(ObservableVector<int>().pop_back(), std::nullopt);
  // The vector is empty by now: 1 lies past the end for an insert, and 0 names no item to set.
  EXPECT_THROW(vector.insert(1, 0), std::out_of_range);
  EXPECT_THROW(vector.set(0, 0), std::out_of_range);

  using Batch = VectorDiffBatch<int>;
  const std::vector<Batch> expected = {
      {diff::Reset<int>{}},     {diff::Append<int>{{1, 2}}}, {diff::PushFront<int>{0}},
      {diff::PushBack<int>{3}}, {diff::Insert<int>{2, 9}},   {diff::Set<int>{0, 7}},
      {diff::Remove{1}},        {diff::PopFront{}},          {diff::PopBack{}},
      {diff::Truncate{1}},      {diff::Reset<int>{{4, 5}}},  {diff::Clear{}},
  };
  asio::io_context io;
  std::vector<Batch> received;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        for (std::size_t i = 0; i < expected.size(); ++i) {
          received.push_back(*co_await subscriber.next());
        }
      },
      asio::detached);
  io.run();
  EXPECT_EQ(received, expected);
}

TEST(ObservableVector, AThrowingBatchStillPublishesWhatItChanged) {
  ObservableVector<int> vector;
  auto subscriber = vector.subscribe();
  // The push leaves one item, so removing index 5 throws. The guard inside the batch publishes the
  // push while the exception unwinds.
  EXPECT_THROW(vector.batch([](auto& e) {
    e.push_back(1);
    e.remove(5);
  }),
               std::out_of_range);
  EXPECT_EQ(vector.get(), std::vector<int>{1});

  asio::io_context io;
  Mirror mirrored;
  asio::co_spawn(io, mirror(std::move(subscriber), mirrored), asio::detached);
  // The mirror goes on waiting for a vector that still exists, so a plain run would not return.
  io.run_for(std::chrono::milliseconds(50));
  EXPECT_EQ(mirrored.items, std::vector<int>{1});
}

TEST(ObservableVector, ASubscriberFarBehindCatchesUpThroughOneReset) {
  ObservableVector<int> vector;
  auto subscriber = vector.subscribe();
  // The initial reset and 127 pushes fill the queue to 128. The next push replaces them all by a
  // reset to 128 items, and this repeats every 128 pushes. The last reset holds 896 items, with
  // 104 pushes queued behind it, so 105 batches arrive.
  for (int i = 0; i < 1000; ++i)
    vector.push_back(i);

  asio::io_context io;
  Mirror mirrored;
  std::size_t resets = 0;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        for (int i = 0; i < 1000; ++i) {
          // Stop once the mirror holds everything: fewer batches than changes arrive.
          if (mirrored.items.size() == 1000)
            co_return;
          auto batch = co_await subscriber.next();
          ++mirrored.batches;
          for (const auto& change : *batch) {
            resets += std::holds_alternative<diff::Reset<int>>(change);
            mirrored.consistent &= apply_diff(mirrored.items, change);
          }
        }
      },
      asio::detached);
  io.run();
  EXPECT_TRUE(mirrored.consistent);
  EXPECT_EQ(mirrored.items, vector.get());
  EXPECT_LE(mirrored.batches, observable_detail::kMaxQueuedItems + 1);
  EXPECT_EQ(resets, 1u);  // the first reset was replaced by the catch-up one
}

TEST(ObservableVector, ACancelledWaitEndsAtOnceAndLosesNothing) {
  ObservableVector<int> vector;
  auto subscriber = vector.subscribe();
  asio::io_context io;
  asio::cancellation_signal signal;
  bool aborted = false;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        co_await subscriber.next();  // the initial reset
        try {
          co_await subscriber.next();  // nothing published: waits
        } catch (const boost::system::system_error& error) {
          aborted = error.code() == asio::error::operation_aborted;
        }
      },
      asio::bind_cancellation_slot(signal.slot(), asio::detached));
  // Runs what is ready and returns with the coroutine in its second wait; a blocking run would
  // hang on the work that the wait holds.
  io.poll();
  ASSERT_FALSE(aborted);
  // The cancelled wait posts its completion instead of resuming inline, so the exception is thrown
  // only in the next poll.
  signal.emit(asio::cancellation_type::terminal);
  io.poll();
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(io.stopped());  // the cancelled wait holds no work

  // The subscription stays usable: a later change is the next batch.
  vector.push_back(4);
  // A context that ran out of work stays stopped, and the run below would return at once without
  // this.
  io.restart();
  VectorDiffBatch<int> next;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { next = *co_await subscriber.next(); }, asio::detached);
  io.run();
  EXPECT_EQ(next, VectorDiffBatch<int>{diff::PushBack<int>{4}});
}

TEST(ObservableVector, DestroyingASubscriberEndsItsWaitAndUnsubscribes) {
  ObservableVector<int> vector;
  auto subscriber = std::make_unique<VectorSubscriber<int>>(vector.subscribe());
  asio::io_context io;
  boost::system::error_code outcome;
  // The first wait takes the initial reset; the second waits.
  subscriber->next(asio::bind_executor(io, [](boost::system::error_code, auto) {}));
  io.poll();
  io.restart();  // the poll ran out of work
  // Binding the handler to the context makes its completion run there; an unbound handler would go
  // to the system executor, on another thread.
  subscriber->next(
      asio::bind_executor(io, [&](boost::system::error_code error, auto) { outcome = error; }));
  // Posts the aborted completion, which the run below delivers.
  subscriber.reset();
  vector.push_back(1);  // no one left to queue for
  io.run();
  EXPECT_EQ(outcome, asio::error::operation_aborted);
}

TEST(ObservableVector, AContextThatShutsDownFreesItsWaitingSubscribers) {
  ObservableVector<int> vector;
  bool frame_freed = false;
  {
    // The waiting queue owns the handler, the handler owns the coroutine frame, and the frame owns
    // the subscriber that holds the queue. Only dropping the wait when the context is destroyed at
    // the end of this scope breaks that circle.
    asio::io_context io;
    asio::co_spawn(
        io,
        [&, subscriber = vector.subscribe()]() mutable -> asio::awaitable<void> {
          // Lives in the coroutine frame, so its destructor shows when the frame is freed.
          struct OnFree {
            bool& flag;
            ~OnFree() { flag = true; }
          } on_free{frame_freed};
          co_await subscriber.next();  // the initial reset
          co_await subscriber.next();  // waits until the context goes
        },
        asio::detached);
    // The time limit is needed because the second wait keeps the context busy.
    io.run_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(frame_freed);
  }
  EXPECT_TRUE(frame_freed);
  vector.push_back(1);  // nothing left to post to
}

}  // namespace
}  // namespace halvorsine::sdk
