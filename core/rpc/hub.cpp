/*
 * Keeps the tables of live objects and running listeners consistent while calls, cancellations and
 * page reloads race. A caller passes the epoch its call began with, and a reset raises the epoch
 * before sweeping either table, so a late registration is refused or swept. A cancellation that
 * finds no listener leaves its id behind for the registration to consume. Entries are moved out
 * under a lock and aborted or torn down after it is released.
 */
#include "core/rpc/hub.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <vector>

namespace halvorsine::rpc {

RpcHub::RpcHub(std::shared_ptr<EventSink> sink, boost::asio::any_io_executor executor)
    : sink_(std::move(sink)), executor_(std::move(executor)) {}

std::shared_ptr<RpcHub> new_rpc_hub(std::shared_ptr<EventSink> sink,
                                    boost::asio::any_io_executor executor) {
  return std::make_shared<RpcHub>(std::move(sink), std::move(executor));
}

Handle RpcHub::register_object(std::shared_ptr<RpcObject> object, ConnectionEpoch epoch) {
  // The counter survives a reset, so a handle kept from before a reload cannot name a newer
  // object.
  const Handle handle = next_handle_.fetch_add(1);
  std::lock_guard lock(objects_mutex_);
  // Compared under the lock that a reset holds while raising the epoch. A call from epoch 0 that
  // gets here after one reset sees 1 and stores nothing.
  if (epoch == epoch_.load()) objects_.emplace(handle, std::move(object));
  return handle;
}

std::shared_ptr<RpcObject> RpcHub::find_object(Handle handle) const {
  std::lock_guard lock(objects_mutex_);
  const auto found = objects_.find(handle);
  return found == objects_.end() ? nullptr : found->second;
}

void RpcHub::release_handle(Handle handle) {
  std::shared_ptr<RpcObject> released;
  {
    std::lock_guard lock(objects_mutex_);
    const auto found = objects_.find(handle);
    if (found == objects_.end()) return;
    released = std::move(found->second);
    objects_.erase(found);
  }
  // `released` is let go here, outside the lock: a teardown may take time or call back.
}

void RpcHub::cancel_listener(ListenerId id) {
  ListenerEntry cancelled;
  {
    std::lock_guard lock(listeners_mutex_);
    const auto found = listeners_.find(id);
    if (found == listeners_.end()) {
      // Taken with the listener lock still held; otherwise a registration could slip in between
      // the failed lookup and the insert, and its listener would run on uncancelled.
      std::lock_guard early_lock(early_cancels_mutex_);
      early_cancels_.insert(id);
      return;
    }
    cancelled = std::move(found->second);
    listeners_.erase(found);
  }
  cancelled.abort->abort();
}

bool RpcHub::register_listener(ListenerId id, ListenerEntry entry, ConnectionEpoch epoch) {
  ListenerEntry replaced;
  {
    std::lock_guard lock(listeners_mutex_);
    {
      std::lock_guard early_lock(early_cancels_mutex_);
      if (early_cancels_.erase(id) > 0) return false;
    }
    if (epoch != epoch_.load()) return false;
    auto [position, inserted] = listeners_.try_emplace(id, std::move(entry));
    if (!inserted) {
      replaced = std::move(position->second);
      // `try_emplace` leaves `entry` unmoved when the id is already present, so it is still whole
      // here.
      position->second = std::move(entry);
    }
  }
  if (replaced.abort) replaced.abort->abort();
  return true;
}

void RpcHub::remove_listener(ListenerId id, const AbortHandle* abort) {
  // Declared before the lock so that it is destroyed after the unlock.
  ListenerEntry removed;
  std::lock_guard lock(listeners_mutex_);
  const auto found = listeners_.find(id);
  if (found != listeners_.end() && found->second.abort.get() == abort) {
    removed = std::move(found->second);
    listeners_.erase(found);
  }
}

// Null means either an unknown id or a listener without a control.
std::shared_ptr<ListenerControl> RpcHub::listener_control(ListenerId id) const {
  std::lock_guard lock(listeners_mutex_);
  const auto found = listeners_.find(id);
  return found == listeners_.end() ? nullptr : found->second.control;
}

void RpcHub::reset_rpc_state() {
  std::vector<std::shared_ptr<RpcObject>> dropped_objects;
  {
    std::lock_guard lock(objects_mutex_);
    epoch_.fetch_add(1);
    dropped_objects.reserve(objects_.size());
    for (auto& [handle, object] : objects_) dropped_objects.push_back(std::move(object));
    objects_.clear();
  }
  std::vector<ListenerEntry> dropped_listeners;
  {
    std::lock_guard lock(listeners_mutex_);
    dropped_listeners.reserve(listeners_.size());
    for (auto& [id, entry] : listeners_) dropped_listeners.push_back(std::move(entry));
    listeners_.clear();
  }
  for (auto& entry : dropped_listeners) entry.abort->abort();
  {
    std::lock_guard lock(early_cancels_mutex_);
    early_cancels_.clear();
  }
  for (auto& object : dropped_objects) {
    if (!object->stops_on_reset()) continue;
    // The lambda owns the object, keeping it alive until its stop has finished; the others are let
    // go when this function returns.
    boost::asio::co_spawn(
        executor_,
        [object = std::move(object)]() -> boost::asio::awaitable<void> {
          co_await object->stop_after_reset();
        },
        boost::asio::detached);
  }
}

std::size_t RpcHub::object_count() const {
  std::lock_guard lock(objects_mutex_);
  return objects_.size();
}

std::size_t RpcHub::listener_count() const {
  std::lock_guard lock(listeners_mutex_);
  return listeners_.size();
}

// Only looks; the mark stays for `register_listener` to consume.
bool RpcHub::has_early_cancel(ListenerId id) const {
  std::lock_guard lock(early_cancels_mutex_);
  return early_cancels_.count(id) > 0;
}

}  // namespace halvorsine::rpc
