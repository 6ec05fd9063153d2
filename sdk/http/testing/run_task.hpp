#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <future>
#include <optional>

namespace halvorsine::sdk::http::testing {

// Starts a coroutine on `io`; its result is kept in the future. (co_spawn itself wants results
// that can be default-constructed, which `Expected` cannot.)
template <class T>
std::future<T> spawn_task(boost::asio::io_context& io, boost::asio::awaitable<T> task) {
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  boost::asio::co_spawn(
      io,
      [promise, task = std::move(task)]() mutable -> boost::asio::awaitable<void> {
        promise->set_value(co_await std::move(task));
      },
      boost::asio::detached);
  return future;
}

// Runs one coroutine on `io` until it is done and answers its result.
template <class T>
T run_task(boost::asio::io_context& io, boost::asio::awaitable<T> task) {
  auto result = spawn_task(io, std::move(task));
  io.restart();
  io.run();
  return result.get();
}

}  // namespace halvorsine::sdk::http::testing
