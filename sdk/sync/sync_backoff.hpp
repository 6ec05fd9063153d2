#pragma once

#include <chrono>

namespace halvorsine::sdk::sync {

// The wait before trying again after a failure: `initial`, doubled after every further
// failure, never more than `max`; back to `initial` after a success.
class SyncBackoff {
 public:
  SyncBackoff(std::chrono::milliseconds initial, std::chrono::milliseconds max)
      : initial_(initial), max_(max), next_(initial) {}

  std::chrono::milliseconds next_wait() {
    const auto wait = next_;
    next_ = next_ >= max_ / 2 ? max_ : next_ * 2;
    return wait < max_ ? wait : max_;
  }
  void reset() { next_ = initial_; }

 private:
  std::chrono::milliseconds initial_;
  std::chrono::milliseconds max_;
  std::chrono::milliseconds next_;
};

}  // namespace halvorsine::sdk::sync
