/*
 * Checks the broadcast with a helper coroutine that turns what a receiver gets into texts, so that
 * items and gaps can be compared in order. One test has two receivers waiting while items are
 * sent; the other overflows the buffer before anything is taken. Both destroy the broadcast, since
 * `drain` ends only then.
 */
#include "sdk/auth/bounded_broadcast.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <string>
#include <vector>

#include "sdk/http/testing/run_task.hpp"

namespace halvorsine::sdk::auth {
namespace {

using Broadcast = BoundedBroadcast<int>;

// What a receiver takes until the end: items as numbers, gaps as "missed N".
boost::asio::awaitable<std::vector<std::string>> drain(Broadcast::Receiver receiver) {
  std::vector<std::string> seen;
  while (auto received = co_await receiver.next()) {
    if (const auto* item = std::get_if<int>(&*received))
      seen.push_back(std::to_string(*item));
    else
      seen.push_back("missed " + std::to_string(std::get<BroadcastMissed>(*received).count));
  }
  co_return seen;
}

TEST(BoundedBroadcast, EveryReceiverGetsEveryItemSentAfterItSubscribedThenTheEnd) {
  boost::asio::io_context io;
  auto broadcast = std::make_unique<Broadcast>(8);
  broadcast->send(0);  // before anyone listens: nobody gets it
  auto first = http::testing::spawn_task(io, drain(broadcast->subscribe()));
  auto second = http::testing::spawn_task(io, drain(broadcast->subscribe()));
  io.poll();  // both wait now
  for (int i = 1; i <= 3; ++i)
    broadcast->send(i);
  io.poll();
  broadcast->send(4);
  broadcast.reset();
  // An earlier `poll` may have left the context stopped, and `run` would then return at once.
  io.restart();
  io.run();

  const std::vector<std::string> expected{"1", "2", "3", "4"};
  EXPECT_EQ(first.get(), expected);
  EXPECT_EQ(second.get(), expected);
}

TEST(BoundedBroadcast, AReceiverFarBehindIsToldWhatItMissedAndGoesOnWithTheOldestHeld) {
  boost::asio::io_context io;
  auto broadcast = std::make_unique<Broadcast>(3);
  auto behind = broadcast->subscribe();
  // With room for three items, these sends leave 5, 6 and 7 held.
  for (int i = 1; i <= 7; ++i)
    broadcast->send(i);
  auto keeping_up = broadcast->subscribe();
  // Pushes out 5, so `behind` has missed 1 to 5, while `keeping_up`, which subscribed after 7, has
  // missed nothing.
  broadcast->send(8);
  broadcast.reset();

  EXPECT_EQ(http::testing::run_task(io, drain(std::move(behind))),
            (std::vector<std::string>{"missed 5", "6", "7", "8"}));
  EXPECT_EQ(http::testing::run_task(io, drain(std::move(keeping_up))),
            (std::vector<std::string>{"8"}));
}

}  // namespace
}  // namespace halvorsine::sdk::auth
