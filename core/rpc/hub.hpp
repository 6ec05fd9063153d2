#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/rpc/abort_handle.hpp"
#include "core/rpc/event_sink.hpp"
#include "core/rpc/listener_control.hpp"
#include "core/rpc/rpc_object.hpp"

namespace halvorsine::rpc {

using Handle = std::uint64_t;
// Counts page connections: every `reset_rpc_state` starts a new one.
using ConnectionEpoch = std::uint64_t;

// The registration of one running listener task.
struct ListenerEntry {
  std::shared_ptr<AbortHandle> abort;
  // The subscription's control (only the room list has one).
  std::shared_ptr<ListenerControl> control;
};

// The core's one piece of RPC state: the event sink, the live objects by handle, the running
// listeners and the early cancellations. Each table has its own lock; the listener table's lock
// may be held while the early-cancel set's is taken, never the other way round, and the object
// table's lock is never held with another. No lock is held while the sink is called, a task is
// started or an object is torn down by a reset.
class RpcHub {
 public:
  RpcHub(std::shared_ptr<EventSink> sink, boost::asio::any_io_executor executor);
  RpcHub(const RpcHub&) = delete;
  RpcHub& operator=(const RpcHub&) = delete;

  EventSink& sink() const { return *sink_; }
  const boost::asio::any_io_executor& executor() const { return executor_; }
  ConnectionEpoch connection_epoch() const { return epoch_.load(); }

  // Registers a live object under a new handle. A call that arrived before the latest page
  // connection (an older `epoch`) still gets a number, but nothing is registered under it.
  Handle register_object(std::shared_ptr<RpcObject> object, ConnectionEpoch epoch);
  std::shared_ptr<RpcObject> find_object(Handle handle) const;
  void release_handle(Handle handle);

  void cancel_listener(ListenerId id);

  // Registers a listener. Answers false (and registers nothing) when an early cancellation
  // for the id was waiting (it is consumed) or the call belongs to an older connection. An
  // earlier listener still registered under the same id is aborted.
  bool register_listener(ListenerId id, ListenerEntry entry, ConnectionEpoch epoch);
  // Removes the entry of `id` if it is still the one whose abort handle is `abort`.
  void remove_listener(ListenerId id, const AbortHandle* abort);
  // The control of a running listener, if it has one.
  std::shared_ptr<ListenerControl> listener_control(ListenerId id) const;

  // A page (re)loaded: empties the tables, aborts every listener, forgets early
  // cancellations, and stops (in the background) the objects that need stopping.
  void reset_rpc_state();

  // For tests and diagnostics.
  std::size_t object_count() const;
  std::size_t listener_count() const;
  bool has_early_cancel(ListenerId id) const;

 private:
  std::shared_ptr<EventSink> sink_;
  boost::asio::any_io_executor executor_;
  std::atomic<Handle> next_handle_{1};
  std::atomic<ConnectionEpoch> epoch_{0};

  mutable std::mutex objects_mutex_;
  std::unordered_map<Handle, std::shared_ptr<RpcObject>> objects_;

  mutable std::mutex listeners_mutex_;
  std::unordered_map<ListenerId, ListenerEntry> listeners_;

  mutable std::mutex early_cancels_mutex_;
  std::unordered_set<ListenerId> early_cancels_;
};

std::shared_ptr<RpcHub> new_rpc_hub(std::shared_ptr<EventSink> sink,
                                    boost::asio::any_io_executor executor);

}  // namespace halvorsine::rpc
