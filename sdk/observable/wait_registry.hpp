#pragma once

#include <boost/asio/execution_context.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace halvorsine::sdk::observable_detail {

// Something that may hold a pending wait on an execution context.
class PendingWaitHolder {
 public:
  virtual ~PendingWaitHolder() = default;
  // Destroys the handler of the wait pending on `registry`'s context without calling it.
  virtual void drop_waiting(const class WaitRegistry* registry) = 0;
};

// A service of each execution context on which subscribers wait. When the context shuts down,
// it destroys the handlers of the waits still pending, as Asio does for its own operations: a
// suspended coroutine is then freed with its context, and no later publication posts into a
// context that is gone.
class WaitRegistry : public boost::asio::execution_context::service {
 public:
  inline static boost::asio::execution_context::id id;

  explicit WaitRegistry(boost::asio::execution_context& context)
      : boost::asio::execution_context::service(context) {}

  void add(const std::shared_ptr<PendingWaitHolder>& holder) {
    std::lock_guard lock(mutex_);
    holders_[holder.get()] = holder;
  }

  void remove(const PendingWaitHolder* holder) {
    std::lock_guard lock(mutex_);
    holders_.erase(holder);
  }

 private:
  void shutdown() override {
    std::vector<std::weak_ptr<PendingWaitHolder>> holders;
    {
      std::lock_guard lock(mutex_);
      for (auto& [key, holder] : holders_)
        holders.push_back(std::move(holder));
      holders_.clear();
    }
    for (const auto& weak : holders) {
      if (auto holder = weak.lock())
        holder->drop_waiting(this);
    }
  }

  std::mutex mutex_;
  std::map<const PendingWaitHolder*, std::weak_ptr<PendingWaitHolder>> holders_;
};

}  // namespace halvorsine::sdk::observable_detail
