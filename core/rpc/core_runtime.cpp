/*
 * Runs the core's calls on one io_context served by several threads. A call frame becomes a
 * coroutine on that context, and its completion handler passes exactly one answer to `done`,
 * turning an escaped exception into an error answer. The other entry points go straight to the hub
 * on the caller's thread.
 */
#include "core/rpc/core_runtime.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <exception>
#include <thread>

#include "core/rpc/call_frame.hpp"
#include "core/rpc/hub.hpp"
#include "core/rpc/log.hpp"
#include "sdk/client/blocking_work.hpp"

namespace halvorsine::rpc {
namespace {

constexpr std::chrono::seconds kBlockingDrainTime{10};

}  // namespace

struct CoreRuntime::Impl {
  boost::asio::io_context io;
  // Keeps `run` from returning while no call is pending. It is built from `io`, so it must be
  // declared after it.
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
  std::shared_ptr<RpcHub> hub;
  std::vector<std::thread> threads;
};

CoreRuntime::CoreRuntime(std::shared_ptr<EventSink> sink, unsigned threads)
    : impl_(std::make_unique<Impl>()) {
  // The hub is set before the first thread starts.
  impl_->hub = new_rpc_hub(std::move(sink), impl_->io.get_executor());
  // With no thread, calls would queue and never run, so 0 becomes 1.
  const unsigned count = threads == 0 ? 1 : threads;
  for (unsigned i = 0; i < count; ++i) {
    impl_->threads.emplace_back([this] { impl_->io.run(); });
  }
}

// Must not run on one of the runtime's own threads, since a thread cannot join itself.
CoreRuntime::~CoreRuntime() {
  impl_->work.reset();
  // Makes `run` return without waiting for pending operations, which dropping the guard alone
  // would not do.
  impl_->io.stop();
  for (auto& thread : impl_->threads)
    thread.join();
  // Store work still running hands its answer back to this runtime's executor: let it finish
  // before the executor goes.
  if (!sdk::client::drain_blocking_pool(kBlockingDrainTime))
    rpc_log().warn("store work was still running when the core stopped");
}

void CoreRuntime::call(std::vector<std::uint8_t> frame, std::function<void(CallAnswer)> done) {
  boost::asio::co_spawn(
      impl_->io, answer_call_frame(impl_->hub, std::move(frame)),
      [done = std::move(done)](std::exception_ptr failure, CallAnswer answer) {
        if (failure) {
          try {
            std::rethrow_exception(failure);
          } catch (const std::exception& error) {
            rpc_log().error("a call failed unexpectedly: {}", error.what());
          } catch (...) {
            rpc_log().error("a call failed unexpectedly");
          }
          // The details go to the log only; the page gets a general text.
          answer = CallAnswer{false, {}, encode_error_reply(RpcError::sdk("internal error"))};
        }
        done(std::move(answer));
      });
}

void CoreRuntime::connect() {
  impl_->hub->reset_rpc_state();
}

void CoreRuntime::release(std::uint64_t handle) {
  impl_->hub->release_handle(handle);
}

void CoreRuntime::cancel(std::uint64_t listener) {
  impl_->hub->cancel_listener(listener);
}

const std::shared_ptr<RpcHub>& CoreRuntime::hub() const {
  return impl_->hub;
}

boost::asio::any_io_executor CoreRuntime::executor() const {
  return impl_->io.get_executor();
}

}  // namespace halvorsine::rpc
