#pragma once

#include <mutex>
#include <utility>

#include "sdk/observable/subscriber.hpp"
#include "sdk/observable/subscriber_list.hpp"

namespace halvorsine::sdk {

template <class T>
using ValueSubscriber = Subscriber<T>;

// A value that tells its subscribers each time it is set. Thread-safe: `set` may be called from
// any thread; the order of `set` calls is the order every subscriber sees.
//
// A subscriber first gets the value current when it subscribed, then every later value in
// order. One that falls more than a hundred-odd values behind skips to the current value.
// When the observable is destroyed, its subscribers get what is still queued, then the end.
template <class T>
class ObservableValue {
 public:
  explicit ObservableValue(T initial = T{}) : value_(std::move(initial)) {}
  ObservableValue(const ObservableValue&) = delete;
  ObservableValue& operator=(const ObservableValue&) = delete;
  ~ObservableValue() {
    std::lock_guard lock(mutex_);
    subscribers_.close_all();
  }

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
    const auto current = [this] { return value_; };
    subscribers_.publish(current, current);
  }

  ValueSubscriber<T> subscribe() {
    std::lock_guard lock(mutex_);
    return ValueSubscriber<T>(subscribers_.add(value_));
  }

 private:
  mutable std::mutex mutex_;
  T value_;
  observable_detail::SubscriberList<T> subscribers_;
};

}  // namespace halvorsine::sdk
