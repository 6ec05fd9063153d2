#include "sdk/client/blocking_work.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/post.hpp>
#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace halvorsine::sdk::client
