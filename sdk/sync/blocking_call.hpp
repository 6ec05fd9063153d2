#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>
#include <type_traits>
#include <utility>

namespace halvorsine::sdk::sync {

// Runs blocking `work` (store files) on `blocking`; awaiting the answer resumes the caller on
// its own executor with the result, in an optional that always holds it (co_spawn wants
// results that can be default-constructed). The work runs to its end even when the caller
// stops waiting.
//
// Not a coroutine itself: g++ 12 destroys a coroutine's by-value parameter twice when it was
// moved into a lambda's capture, so the work goes straight into the spawned lambda.
template <class Work>
boost::asio::awaitable<std::optional<std::invoke_result_t<Work&>>> run_blocking(
    boost::asio::any_io_executor blocking, Work work) {
  using Result = std::invoke_result_t<Work&>;
  return boost::asio::co_spawn(
      blocking,
      [work = std::move(work)]() mutable -> boost::asio::awaitable<std::optional<Result>> {
        co_return std::optional<Result>(work());
      },
      boost::asio::use_awaitable);
}

}  // namespace halvorsine::sdk::sync
