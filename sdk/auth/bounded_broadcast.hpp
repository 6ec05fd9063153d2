#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "sdk/observable/observable_value.hpp"

namespace halvorsine::sdk::auth {

// A receiver fell so far behind that `count` items left the buffer before it took them.
struct BroadcastMissed {
  std::uint64_t count = 0;

  friend bool operator==(const BroadcastMissed&, const BroadcastMissed&) = default;
};

// Sends every item to every receiver, keeping the last `capacity` items for receivers that are
// behind. A receiver that falls further behind is told how many items it missed, once, and goes
// on with the oldest item still held. `send` never waits for receivers. Thread-safe.
template <class T>
class BoundedBroadcast {
  struct Shared {
    explicit Shared(std::size_t capacity) : capacity(capacity == 0 ? 1 : capacity) {}
    std::mutex mutex;
    std::deque<T> items;
    std::uint64_t first = 0;  // the sequence number of items.front()
    std::uint64_t next = 0;   // the sequence number of the next item sent
    bool closed = false;
    const std::size_t capacity;
  };

 public:
  using Received = std::variant<T, BroadcastMissed>;

  // One listener. Sees the items sent after it subscribed, in order. Used by one task at a time.
  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;

    // The next item, or `BroadcastMissed` after a gap, or nullopt once the broadcast is gone and
    // every held item was taken. A cancelled wait throws `operation_aborted` and loses nothing.
    boost::asio::awaitable<std::optional<Received>> next() {
      for (;;) {
        if (auto taken = take())
          co_return std::move(*taken);
        // Rings after every send (the first ring is at once); ends when the broadcast is gone.
        co_await bell_.next(boost::asio::use_awaitable);
      }
    }

   private:
    friend class BoundedBroadcast;
    Receiver(std::shared_ptr<Shared> shared, std::uint64_t cursor,
             ValueSubscriber<std::uint64_t> bell)
        : shared_(std::move(shared)), cursor_(cursor), bell_(std::move(bell)) {}

    // What is ready now: an item, a gap, the end (nullopt inside), or nothing (wait).
    std::optional<std::optional<Received>> take() {
      std::lock_guard lock(shared_->mutex);
      if (cursor_ < shared_->first) {
        const std::uint64_t missed = shared_->first - cursor_;
        cursor_ = shared_->first;
        return std::optional<Received>(BroadcastMissed{missed});
      }
      if (cursor_ < shared_->next) {
        const auto index = static_cast<std::size_t>(cursor_ - shared_->first);
        ++cursor_;
        return std::optional<Received>(Received(std::in_place_index<0>, shared_->items[index]));
      }
      if (shared_->closed)
        return std::optional<Received>();
      return std::nullopt;
    }

    std::shared_ptr<Shared> shared_;
    std::uint64_t cursor_;
    ValueSubscriber<std::uint64_t> bell_;
  };

  explicit BoundedBroadcast(std::size_t capacity)
      : shared_(std::make_shared<Shared>(capacity)),
        bell_(std::make_unique<ObservableValue<std::uint64_t>>(0)) {}
  BoundedBroadcast(const BoundedBroadcast&) = delete;
  BoundedBroadcast& operator=(const BoundedBroadcast&) = delete;

  // Receivers get what is still held, then the end.
  ~BoundedBroadcast() {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->closed = true;
    }
    bell_.reset();
  }

  void send(T item) {
    std::uint64_t sent = 0;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->items.push_back(std::move(item));
      sent = ++shared_->next;
      if (shared_->items.size() > shared_->capacity) {
        shared_->items.pop_front();
        ++shared_->first;
      }
    }
    bell_->set(sent);
  }

  Receiver subscribe() {
    auto bell = bell_->subscribe();
    std::lock_guard lock(shared_->mutex);
    return Receiver(shared_, shared_->next, std::move(bell));
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<ObservableValue<std::uint64_t>> bell_;
};

}  // namespace halvorsine::sdk::auth
