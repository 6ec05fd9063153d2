/*
 * Drives a single wait on an io_context of its own, so that a test without a running loop can ask
 * a subscriber for an item.
 */
#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>

#include "sdk/observable/subscriber.hpp"

namespace halvorsine::sdk::rooms::testing {

// The subscriber's next item if one comes within `patience`; none otherwise.
template <class Item>
std::optional<Item> next_item(Subscriber<Item>& subscriber,
                              std::chrono::milliseconds patience = std::chrono::milliseconds(200)) {
  boost::asio::io_context io;
  std::optional<Item> item;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        if (auto next = co_await subscriber.next())
          item = std::move(*next);
      },
      boost::asio::detached);
  // Returns early once the io_context has no work left; if patience runs out first, item is still
  // empty.
  io.run_for(patience);
  return item;
}

}  // namespace halvorsine::sdk::rooms::testing
