#include "core/rpc/listener.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <sstream>

#include "core/rpc/log.hpp"

namespace halvorsine::rpc {
namespace {

using Strand = boost::asio::strand<boost::asio::any_io_executor>;

// The listener task. It runs on a strand of its own, and an abort reaches it as a terminal
// cancellation emitted on that strand, so the emission always finds the task suspended.
boost::asio::awaitable<void> run_listener_task(
    std::shared_ptr<RpcHub> hub, ListenerId id, std::shared_ptr<AbortHandle> abort, Strand strand,
    std::shared_ptr<boost::asio::cancellation_signal> signal, boost::asio::awaitable<void> stream) {
  // An aborted task drops its stream without running it. The waker is installed only now that
  // the task runs: asio (1.81) cannot take a cancellation that arrives before the first step.
  if (!abort->aborted()) {
    abort->set_waker([strand, signal] {
      boost::asio::post(strand,
                        [signal] { signal->emit(boost::asio::cancellation_type::terminal); });
    });
    try {
      co_await std::move(stream);
    } catch (const std::exception& error) {
      // An aborted stream ends with the error of whatever it was waiting on: not a fault.
      if (!abort->aborted()) {
        rpc_log().warn("stream of listener {} ended with an error: {}", id, error.what());
      }
    }
  }
  // The task is over. Asio's co_spawn (1.81) still awaits one post after a body that never
  // changed threads, which would throw outside any handler once the task is cancelled; it must
  // not see a cancellation from here on.
  co_await boost::asio::this_coro::throw_if_cancelled(false);
  // An aborted task's entry was already removed by whoever aborted it.
  if (!abort->aborted())
    hub->remove_listener(id, abort.get());
}

std::string describe(const RpcError& error) {
  std::ostringstream out;
  out << error;
  return out.str();
}

}  // namespace

bool spawn_listener_task(const Listener& listener, boost::asio::awaitable<void> stream,
                         std::shared_ptr<ListenerControl> control) {
  const auto& hub = listener.hub;
  if (!hub->register_listener(listener.id, ListenerEntry{listener.abort, std::move(control)},
                              listener.epoch)) {
    return false;
  }
  Strand strand = boost::asio::make_strand(hub->executor());
  auto signal = std::make_shared<boost::asio::cancellation_signal>();
  // The task's cancellation state lives in the signal's slot until the task has finished
  // completely, so the signal stays with the task's completion handler, the last thing to run.
  boost::asio::co_spawn(
      strand,
      run_listener_task(hub, listener.id, listener.abort, strand, signal, std::move(stream)),
      boost::asio::bind_cancellation_slot(signal->slot(), [signal](std::exception_ptr failure) {
        if (failure)
          rpc_log().error("a listener task failed unexpectedly");
      }));
  return true;
}

void deliver_event(const Listener& listener, CallOutcome encoded) {
  if (const auto* error = std::get_if<RpcError>(&encoded)) {
    rpc_log().error("event for listener {} didn't serialize: {}", listener.id, describe(*error));
    return;
  }
  auto& reply = std::get<RpcReply>(encoded);
  if (!reply.attachments.empty()) {
    rpc_log().error("event for listener {} carries bytes, which events cannot send; skipped",
                    listener.id);
    return;
  }
  listener.abort->emit_unless_aborted(
      [&] { listener.hub->sink().send(listener.id, std::move(reply.json)); });
}

}  // namespace halvorsine::rpc
