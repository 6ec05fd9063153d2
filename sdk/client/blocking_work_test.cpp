#include "sdk/client/blocking_work.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace halvorsine::sdk::client {
namespace {

using namespace std::chrono_literals;

TEST(BlockingPool, ADrainWaitsForEveryJobPostedBeforeIt) {
  std::atomic<int> finished = 0;
  for (int i = 0; i < 6; ++i) {
    boost::asio::post(blocking_pool(), [&finished] {
      std::this_thread::sleep_for(50ms);
      ++finished;
    });
  }
  EXPECT_TRUE(drain_blocking_pool(10s));
  EXPECT_EQ(finished.load(), 6);
}

TEST(BlockingPool, ADrainGivesUpAfterItsTimeWhileAJobStillRuns) {
  std::atomic<bool> release = false;
  boost::asio::post(blocking_pool(), [&release] {
    while (!release.load())
      std::this_thread::sleep_for(1ms);
  });
  EXPECT_FALSE(drain_blocking_pool(50ms));
  release = true;
  EXPECT_TRUE(drain_blocking_pool(10s));
}

TEST(BlockingPool, EveryIndexIsTakenOnceAndAFalseAnswerStopsTheRest) {
  std::vector<std::atomic<int>> taken(500);
  for_each_index_on_blocking_pool(taken.size(), 8, [&](std::size_t i) {
    ++taken[i];
    return true;
  });
  for (const auto& count : taken)
    EXPECT_EQ(count.load(), 1);

  std::atomic<int> calls = 0;
  for_each_index_on_blocking_pool(500, 1, [&](std::size_t i) {
    ++calls;
    return i < 9;
  });
  EXPECT_EQ(calls.load(), 10);  // one thread: the tenth call stops it
}

// A runtime drains the pool and then destroys its executor: by the time the job that ran the
// work has ended, the answer must already wait on the caller's executor, with nothing of the
// handover left on the pool.
TEST(RunBlocking, TheAnswerIsWithTheCallerWhenTheJobEnds) {
  boost::asio::io_context caller;
  boost::asio::thread_pool pool(1);
  std::promise<void> started;
  std::promise<void> release;
  auto released = release.get_future().share();
  auto work = [&started, released] {
    started.set_value();
    released.wait();
    return 42;
  };
  int answer = 0;
  boost::asio::co_spawn(
      caller,
      [&]() -> boost::asio::awaitable<void> {
        answer = co_await run_blocking_on(pool.get_executor(), work);
      },
      boost::asio::detached);
  caller.poll();  // the coroutine posts the work and waits
  started.get_future().wait();

  // Queued behind the work's job on the pool's only thread.
  std::promise<int> seen;
  boost::asio::post(pool, [&] {
    caller.restart();
    caller.poll();
    seen.set_value(answer);
  });
  release.set_value();
  EXPECT_EQ(seen.get_future().get(), 42);
  pool.join();
}

}  // namespace
}  // namespace halvorsine::sdk::client
