#include "sdk/rooms/store_change_cursor.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "sdk/http/testing/run_task.hpp"

namespace halvorsine::sdk::rooms {
namespace {

using Published = ObservableValue<std::shared_ptr<const StoreChanges>>;

std::shared_ptr<const StoreChanges> write(std::uint64_t sequence) {
  auto changes = std::make_shared<StoreChanges>();
  changes->sequence = sequence;
  return changes;
}

// The writes a cursor hands out, as (sequence, missed), until the store closes.
std::vector<std::pair<std::uint64_t, bool>> walk(StoreChangeCursor cursor) {
  boost::asio::io_context io;
  auto task = [&cursor]() -> boost::asio::awaitable<std::vector<std::pair<std::uint64_t, bool>>> {
    std::vector<std::pair<std::uint64_t, bool>> taken;
    while (auto followed = co_await cursor.next())
      taken.emplace_back(followed->change->sequence, followed->missed);
    co_return taken;
  };
  return http::testing::run_task(io, task());
}

TEST(StoreChangeCursor, TakesTheWritesAfterThoseReadAndTellsWhenSomeWentBy) {
  using Taken = std::vector<std::pair<std::uint64_t, bool>>;
  {
    // Subscribed after a write: that write counts as read.
    auto published = std::make_unique<Published>(write(4));
    StoreChangeCursor cursor(published->subscribe());
    published->set(write(5));
    published->set(write(7));  // 6 went by unseen
    published.reset();
    EXPECT_EQ(walk(std::move(cursor)), (Taken{{5, false}, {7, true}}));
  }
  {
    // Nothing written yet: the first write is new.
    auto published = std::make_unique<Published>();
    StoreChangeCursor cursor(published->subscribe());
    published->set(write(1));
    published.reset();
    EXPECT_EQ(walk(std::move(cursor)), (Taken{{1, false}}));
  }
  {
    // A first read that saw up to 5: writes it saw are skipped, the later ones taken.
    auto published = std::make_unique<Published>(write(4));
    StoreChangeCursor cursor(published->subscribe(), 5);
    published->set(write(5));
    published->set(write(6));
    published.reset();
    EXPECT_EQ(walk(std::move(cursor)), (Taken{{6, false}}));
  }
}

}  // namespace
}  // namespace halvorsine::sdk::rooms
