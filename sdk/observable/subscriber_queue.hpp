#pragma once

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/system_executor.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "sdk/observable/wait_registry.hpp"

namespace halvorsine::sdk::observable_detail {

// The items published to one subscriber and not yet taken, plus the subscriber's waiting
// operation, if any. The publisher pushes from any thread; the subscriber takes from its own.
// A waiting operation is completed on its handler's associated executor, never inline, and is
// dropped if that executor's context shuts down first.
template <class Item>
class SubscriberQueue : public PendingWaitHolder,
                        public std::enable_shared_from_this<SubscriberQueue<Item>> {
 public:
  using Signature = void(boost::system::error_code, std::optional<Item>);

  explicit SubscriberQueue(Item first) { items_.push_back(std::move(first)); }

  // Queues an item. When more than `limit` items wait, they are all replaced by `catch_up()`,
  // which stands for everything published so far.
  template <class CatchUp>
  void push(Item item, std::size_t limit, CatchUp&& catch_up) {
    std::unique_lock lock(mutex_);
    if (closed_)
      return;
    items_.push_back(std::move(item));
    if (items_.size() > limit) {
      items_.clear();
      items_.push_back(catch_up());
    }
    complete_waiting(lock);
  }

  // The publisher is gone: a waiting operation gets what is left, then the end (nullopt).
  void close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    complete_waiting(lock);
  }

  // The subscriber is gone: its waiting operation, if any, ends as aborted.
  void abandon() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    items_.clear();
    finish_waiting(lock, boost::asio::error::operation_aborted, std::nullopt);
  }

  template <class Handler>
  void wait(Handler handler) {
    auto slot = boost::asio::get_associated_cancellation_slot(handler);
    std::unique_lock lock(mutex_);
    if (waiting_) {
      lock.unlock();
      post_completion(std::move(handler), boost::asio::error::in_progress, std::nullopt);
      return;
    }
    const auto id = ++wait_id_;
    waiting_ = std::make_unique<Waiting<Handler>>(std::move(handler));
    waiting_->registry->add(this->shared_from_this());
    if (slot.is_connected()) {
      // Asio may call this after the wait completed (it keeps the handler until the slot is
      // reused); the id tells a stale call from a live one.
      slot.assign([weak = this->weak_from_this(), id](boost::asio::cancellation_type) {
        if (auto self = weak.lock())
          self->cancel_wait(id);
      });
    }
    complete_waiting(lock);
  }

  void drop_waiting(const WaitRegistry* registry) override {
    std::unique_lock lock(mutex_);
    if (!waiting_ || waiting_->registry != registry)
      return;
    auto waiting = std::move(waiting_);
    lock.unlock();
    // Destroyed here, unlocked: freeing a coroutine frame may destroy its subscriber.
  }

 private:
  struct WaitingBase {
    explicit WaitingBase(WaitRegistry& r) : registry(&r) {}
    virtual ~WaitingBase() = default;
    virtual void complete(boost::system::error_code error, std::optional<Item> item) = 0;
    WaitRegistry* registry;
  };

  template <class Handler>
  using ExecutorOf = boost::asio::associated_executor_t<Handler, boost::asio::system_executor>;

  template <class Handler>
  static ExecutorOf<Handler> executor_of(const Handler& handler) {
    return boost::asio::get_associated_executor(handler, boost::asio::system_executor{});
  }

  template <class Handler>
  struct Waiting final : WaitingBase {
    explicit Waiting(Handler h)
        : WaitingBase(boost::asio::use_service<WaitRegistry>(
              boost::asio::query(executor_of(h), boost::asio::execution::context))),
          work(boost::asio::make_work_guard(executor_of(h))),
          handler(std::move(h)) {}
    void complete(boost::system::error_code error, std::optional<Item> item) override {
      post_completion(std::move(handler), error, std::move(item));
    }
    // Keeps the subscriber's executor from running out of work while the operation waits.
    boost::asio::executor_work_guard<ExecutorOf<Handler>> work;
    Handler handler;
  };

  template <class Handler>
  static void post_completion(Handler handler, boost::system::error_code error,
                              std::optional<Item> item) {
    auto executor = executor_of(handler);
    boost::asio::post(executor,
                      [handler = std::move(handler), error, item = std::move(item)]() mutable {
                        std::move(handler)(error, std::move(item));
                      });
  }

  // Hands the next item (or the end) to the waiting operation, if both are there.
  void complete_waiting(std::unique_lock<std::mutex>& lock) {
    if (!waiting_)
      return;
    if (!items_.empty()) {
      auto item = std::move(items_.front());
      items_.pop_front();
      finish_waiting(lock, {}, std::move(item));
    } else if (closed_) {
      finish_waiting(lock, {}, std::nullopt);
    }
  }

  void finish_waiting(std::unique_lock<std::mutex>& lock, boost::system::error_code error,
                      std::optional<Item> item) {
    if (!waiting_)
      return;
    auto waiting = std::move(waiting_);
    lock.unlock();
    waiting->registry->remove(this);
    waiting->complete(error, std::move(item));
  }

  void cancel_wait(std::uint64_t id) {
    std::unique_lock lock(mutex_);
    if (id == wait_id_)
      finish_waiting(lock, boost::asio::error::operation_aborted, std::nullopt);
  }

  std::mutex mutex_;
  std::deque<Item> items_;
  bool closed_ = false;
  std::unique_ptr<WaitingBase> waiting_;
  std::uint64_t wait_id_ = 0;
};

}  // namespace halvorsine::sdk::observable_detail
