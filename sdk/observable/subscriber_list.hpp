#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "sdk/observable/subscriber_queue.hpp"

namespace halvorsine::sdk::observable_detail {

// How many published items may wait for one subscriber before they are replaced by a single
// catch-up item (the current value, or a reset to the current items).
inline constexpr std::size_t kMaxQueuedItems = 128;

// The publisher's side: the queues of the live subscribers. Not locked by itself: the
// observable calls it under its own lock, which also keeps the publishing order.
template <class Item>
class SubscriberList {
 public:
  using Queue = SubscriberQueue<Item>;

  std::shared_ptr<Queue> add(Item first) {
    auto queue = std::make_shared<Queue>(std::move(first));
    prune();
    queues_.push_back(queue);
    return queue;
  }

  // `make_item` is called once per live subscriber; `catch_up` when one has fallen behind.
  template <class MakeItem, class CatchUp>
  void publish(MakeItem&& make_item, CatchUp&& catch_up) {
    prune();
    for (const auto& weak : queues_) {
      if (auto queue = weak.lock())
        queue->push(make_item(), kMaxQueuedItems, catch_up);
    }
  }

  void close_all() {
    for (const auto& weak : queues_) {
      if (auto queue = weak.lock())
        queue->close();
    }
    queues_.clear();
  }

  std::size_t live_count() {
    prune();
    return queues_.size();
  }

 private:
  void prune() {
    std::erase_if(queues_, [](const auto& weak) { return weak.expired(); });
  }

  std::vector<std::weak_ptr<Queue>> queues_;
};

}  // namespace halvorsine::sdk::observable_detail
