#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sdk/observable/subscriber.hpp"
#include "sdk/observable/subscriber_list.hpp"
#include "sdk/observable/vector_diff.hpp"
#include "sdk/observable/vector_editor.hpp"

namespace halvorsine::sdk {

template <class T>
using VectorSubscriber = Subscriber<VectorDiffBatch<T>>;

// A vector that publishes its changes as batches of diffs. Each single change is a batch of
// one; `batch` groups several changes into one batch. Thread-safe: every change may come from
// any thread, and batches reach every subscriber in the order they were made.
//
// A subscriber first gets a batch holding one reset to the items current when it subscribed;
// applying every batch after that in order reproduces the vector. A subscriber that falls more
// than a hundred-odd batches behind gets a single reset to the current items in their place.
// When the observable is destroyed, its subscribers get what is still queued, then the end.
template <class T>
class ObservableVector {
 public:
  ObservableVector() = default;
  explicit ObservableVector(std::vector<T> items) : items_(std::move(items)) {}
  ObservableVector(const ObservableVector&) = delete;
  ObservableVector& operator=(const ObservableVector&) = delete;
  ~ObservableVector() {
    std::lock_guard lock(mutex_);
    subscribers_.close_all();
  }

  std::vector<T> get() const {
    std::lock_guard lock(mutex_);
    return items_;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  VectorSubscriber<T> subscribe() {
    std::lock_guard lock(mutex_);
    return VectorSubscriber<T>(subscribers_.add(reset_batch()));
  }

  // Runs `edit` with a `VectorEditor<T>&` under the vector's lock and publishes what it changed
  // as one batch. If `edit` throws, the changes made before are still published, then the
  // exception goes on. `edit` must not call back into this vector.
  template <class Edit>
  decltype(auto) batch(Edit&& edit) {
    std::lock_guard lock(mutex_);
    VectorDiffBatch<T> changes;
    VectorEditor<T> editor(items_, changes);
    struct PublishOnExit {
      ObservableVector& self;
      VectorDiffBatch<T>& changes;
      ~PublishOnExit() { self.publish(changes); }
    } publish_on_exit{*this, changes};
    return edit(editor);
  }

  void append(std::vector<T> values) {
    batch([&](auto& e) { e.append(std::move(values)); });
  }
  void clear() {
    batch([](auto& e) { e.clear(); });
  }
  void push_front(T value) {
    batch([&](auto& e) { e.push_front(std::move(value)); });
  }
  void push_back(T value) {
    batch([&](auto& e) { e.push_back(std::move(value)); });
  }
  std::optional<T> pop_front() {
    return batch([](auto& e) { return e.pop_front(); });
  }
  std::optional<T> pop_back() {
    return batch([](auto& e) { return e.pop_back(); });
  }
  void insert(std::size_t index, T value) {
    batch([&](auto& e) { e.insert(index, std::move(value)); });
  }
  void set(std::size_t index, T value) {
    batch([&](auto& e) { e.set(index, std::move(value)); });
  }
  T remove(std::size_t index) {
    return batch([&](auto& e) { return e.remove(index); });
  }
  void truncate(std::size_t length) {
    batch([&](auto& e) { e.truncate(length); });
  }
  void reset(std::vector<T> values) {
    batch([&](auto& e) { e.reset(std::move(values)); });
  }

 private:
  VectorDiffBatch<T> reset_batch() const { return {diff::Reset<T>{items_}}; }

  // Called with the lock held.
  void publish(const VectorDiffBatch<T>& changes) {
    if (changes.empty())
      return;
    subscribers_.publish([&] { return changes; }, [this] { return reset_batch(); });
  }

  mutable std::mutex mutex_;
  std::vector<T> items_;
  observable_detail::SubscriberList<VectorDiffBatch<T>> subscribers_;
};

}  // namespace halvorsine::sdk
