#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace halvorsine::sdk::client {

// The threads that run the clients' blocking work (store files, key derivation), so that it
// never holds up the threads of the asynchronous runtime.
boost::asio::thread_pool& blocking_pool();

// Waits until every job posted to the blocking pool before the call has ended, at most `most`;
// answers whether they all did. A runtime calls it after its own threads stopped and before its
// executor goes, because a finished job hands its answer back to the executor that asked.
bool drain_blocking_pool(std::chrono::milliseconds most);

// Calls `take(i)` for each i below `count`, on the calling thread and on up to `threads - 1`
// jobs of the blocking pool, and returns once every call has ended. A call that answers false
// stops those not yet begun. Blocks: call it on the blocking pool. A pool job joins only while
// indices are left, so the caller never waits for one that has not started.
void for_each_index_on_blocking_pool(std::size_t count, std::size_t threads,
                                     const std::function<bool(std::size_t)>& take);

// Runs `work` on `blocking` and resumes the caller on its own executor with the result: one
// job on `blocking`, which hands the result back as it ends, so that draining `blocking` also
// ends every handover to the caller. Not cancellable: the work runs to its end. The work is
// taken by reference and must outlive the wait: keep it in a named local of the awaiting
// coroutine. (g++ 12 corrupts lambdas with non-trivial captures that are temporaries of a
// co_await expression or moved into a frame.)
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> run_blocking_on(
    boost::asio::any_io_executor blocking, Work& work) {
  using Result = std::invoke_result_t<Work&>;
  // Both live in this coroutine's frame, which stays put while it waits.
  std::optional<Result> result;
  std::exception_ptr failure;
  auto caller = co_await boost::asio::this_coro::executor;
  co_await boost::asio::async_initiate<const boost::asio::use_awaitable_t<>, void()>(
      [&](auto resume) {
        boost::asio::post(blocking, [&result, &failure, &work, caller, resume = std::move(resume),
                                     busy = boost::asio::make_work_guard(caller)]() mutable {
          try {
            result.emplace(work());
          } catch (...) {
            failure = std::current_exception();
          }
          boost::asio::post(caller, std::move(resume));
          busy.reset();
        });
      },
      boost::asio::use_awaitable);
  if (failure)
    std::rethrow_exception(failure);
  co_return std::move(*result);
}

// `run_blocking_on` the clients' blocking pool.
template <class Work>
boost::asio::awaitable<std::invoke_result_t<Work&>> run_blocking(Work& work) {
  return run_blocking_on(blocking_pool().get_executor(), work);
}

}  // namespace halvorsine::sdk::client
