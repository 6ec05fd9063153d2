#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <memory>
#include <optional>
#include <utility>

#include "sdk/observable/subscriber_queue.hpp"

namespace halvorsine::sdk {

// One listener of an observable. `co_await subscriber.next()` answers the next published item
// in order, or nullopt once the observable is gone and everything published was taken.
//
// - The first item is the observable's state at the time of subscribing (the current value, or
//   a reset to the current items).
// - The waiting operation resumes on the awaiting coroutine's executor (for other completion
//   tokens: the handler's associated executor, else the system executor).
// - It honours Asio's per-operation cancellation (terminal, partial and total alike): a
//   cancelled wait ends at once with `operation_aborted` and loses no item.
// - Only one wait at a time; a second one ends with `in_progress`.
// - Destroying the subscriber unsubscribes it; a wait still pending ends with
//   `operation_aborted`.
template <class Item>
class Subscriber {
 public:
  using Queue = observable_detail::SubscriberQueue<Item>;

  explicit Subscriber(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
  Subscriber(Subscriber&&) noexcept = default;
  Subscriber& operator=(Subscriber&& other) noexcept {
    if (this != &other) {
      unsubscribe();
      queue_ = std::move(other.queue_);
    }
    return *this;
  }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;
  ~Subscriber() { unsubscribe(); }

  template <class CompletionToken = boost::asio::use_awaitable_t<>>
  auto next(CompletionToken&& token = {}) {
    return boost::asio::async_initiate<CompletionToken, typename Queue::Signature>(
        [](auto handler, std::shared_ptr<Queue> queue) { queue->wait(std::move(handler)); }, token,
        queue_);
  }

 private:
  void unsubscribe() {
    if (queue_)
      queue_->abandon();
    queue_.reset();
  }

  std::shared_ptr<Queue> queue_;
};

}  // namespace halvorsine::sdk
