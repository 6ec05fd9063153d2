#include "core/rpc/listener.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/system_error.hpp>
#include <sstream>

#include "core/rpc/log.hpp"

namespace halvorsine::rpc {
namespace {

boost::asio::awaitable<void> run_listener_task(
    std::shared_ptr<RpcHub> hub, ListenerId id, std::shared_ptr<AbortHandle> abort,
    std::shared_ptr<boost::asio::cancellation_signal> /*kept alive for the task's slot*/,
    boost::asio::awaitable<void> stream) {
  if (!abort->aborted()) {
    try {
      co_await std::move(stream);
    } catch (const boost::system::system_error& error) {
      if (error.code() != boost::asio::error::operation_aborted) {
        rpc_log().warn("stream of listener {} ended with an error: {}", id, error.what());
      }
    } catch (const std::exception& error) {
      rpc_log().warn("stream of listener {} ended with an error: {}", id, error.what());
    }
  }
  // An aborted task's entry was already removed by whoever aborted it.
  if (!abort->aborted()) hub->remove_listener(id, abort.get());
}

std::string describe(const RpcError& error) {
  std::ostringstream out;
  out << error;
  return out.str();
}

}  // namespace

bool spawn_listener_task(const Listener& listener, boost::asio::awaitable<void> stream,
                         std::shared_ptr<void> control) {
  const auto& hub = listener.hub;
  if (!hub->register_listener(listener.id, ListenerEntry{listener.abort, std::move(control)},
                              listener.epoch)) {
    return false;
  }
  auto strand = boost::asio::make_strand(hub->executor());
  auto signal = std::make_shared<boost::asio::cancellation_signal>();
  listener.abort->set_waker([strand, signal] {
    boost::asio::post(strand,
                      [signal] { signal->emit(boost::asio::cancellation_type::terminal); });
  });
  boost::asio::co_spawn(
      strand, run_listener_task(hub, listener.id, listener.abort, signal, std::move(stream)),
      boost::asio::bind_cancellation_slot(signal->slot(), boost::asio::detached));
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
