#pragma once

#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>
#include <memory>
#include <mutex>

namespace halvorsine::trust {

// The signal that stops a waiting identity reset: fired once by `cancelIdentityReset`. A signal
// dropped unfired never completes, and the reset it belonged to runs to its end.
using ResetCancelSignal =
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// One client's slot for the cancel signal of the identity reset that may be waiting. Its lock
// is held only to swap the signal, never across a wait nor with another lock.
class PendingIdentityReset {
 public:
  // Puts a new reset's signal in; an older one is dropped, which leaves its reset
  // uncancellable.
  void put(std::shared_ptr<ResetCancelSignal> signal) {
    std::lock_guard guard(mutex_);
    signal_ = std::move(signal);
  }
  // Takes out whatever signal the slot holds (none when empty).
  std::shared_ptr<ResetCancelSignal> take() {
    std::lock_guard guard(mutex_);
    return std::move(signal_);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<ResetCancelSignal> signal_;  // guarded by `mutex_`
};

}  // namespace halvorsine::trust
