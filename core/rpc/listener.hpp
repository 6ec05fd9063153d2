#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/rpc/abort_handle.hpp"
#include "core/rpc/hub.hpp"
#include "core/rpc/result_encoding.hpp"

namespace halvorsine::rpc {

// A listener id decoded from a call, with the call's hub and connection. `abort` is the flag of
// the listener task that a subscription registers under it, or of the long call that a progress
// listener watches (see `CancellableProgress`).
struct Listener {
  std::shared_ptr<RpcHub> hub;
  ListenerId id = 0;
  ConnectionEpoch epoch = 0;
  std::shared_ptr<AbortHandle> abort = std::make_shared<AbortHandle>();
};

// Registers a listener task for `stream` and starts it, unless an early cancellation for the
// id was waiting or the call belongs to an older page connection: then the stream is dropped
// unstarted. Never fails; answers whether the task started.
bool spawn_listener_task(const Listener& listener, boost::asio::awaitable<void> stream,
                         std::shared_ptr<ListenerControl> control = nullptr);

// Hands an encoded item to the sink, unless the listener was cancelled. An item that did not
// serialize, or that would carry attachments (events are text only), is logged and skipped.
void deliver_event(const Listener& listener, CallOutcome encoded);

// Sends one item of a stream as an event for `listener`: encoded like a call result, in an
// event context of its own, and handed to the hub's sink on the calling thread. Takes no hub
// lock; an item that fails to encode is logged and skipped.
template <class T>
void emit_event(const Listener& listener, const T& item) {
  deliver_event(listener, encode_value(listener.hub, listener.epoch, item));
}

}  // namespace halvorsine::rpc
