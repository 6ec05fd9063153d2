/*
 * Reads an observable value through coroutines, once while another thread sets it and once after
 * all the sets are done. The first stream ends because the value is destroyed; the second test
 * keeps its value alive, so its reader has to stop by itself.
 */
#include "sdk/observable/observable_value.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

namespace halvorsine::sdk {
namespace {

namespace asio = boost::asio;

asio::awaitable<void> collect(ValueSubscriber<int> subscriber, std::vector<int>& out) {
  while (auto value = co_await subscriber.next())
    out.push_back(*value);
}

TEST(ObservableValue, ASubscriberGetsTheCurrentValueThenEveryLaterOneInOrder) {
  auto value = std::make_unique<ObservableValue<int>>(1);
  // Set before anyone subscribes, so the 1 is never seen.
  value->set(2);
  asio::io_context io;
  std::vector<int> seen;
  asio::co_spawn(io, collect(value->subscribe(), seen), asio::detached);
  std::thread runner([&] { io.run(); });
  for (int i = 3; i <= 50; ++i)
    value->set(i);  // from another thread than the subscriber's
  // Ends the stream; without it the collector would wait forever and the join would hang. At most
  // 49 items queue up, too few to trigger a skip.
  value.reset();
  runner.join();

  std::vector<int> expected;
  for (int i = 2; i <= 50; ++i)
    expected.push_back(i);
  EXPECT_EQ(seen, expected);
}

TEST(ObservableValue, ASubscriberFarBehindSkipsToTheCurrentValue) {
  ObservableValue<int> value(0);
  auto subscriber = value.subscribe();
  // The queue starts with 0 and holds 128 items after set(127). The 129th, from set(128),
  // collapses it to the current value, and so does every 128th set after it. The last collapse is
  // at 896, so the reader sees 896 to 1000, 105 items.
  for (int i = 1; i <= 1000; ++i)
    value.set(i);
  asio::io_context io;
  std::vector<int> seen;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        while (seen.empty() || seen.back() != 1000)
          seen.push_back(*co_await subscriber.next());
      },
      asio::detached);
  io.run();
  EXPECT_LE(seen.size(), observable_detail::kMaxQueuedItems + 1);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(value.get(), 1000);
}

}  // namespace
}  // namespace halvorsine::sdk
