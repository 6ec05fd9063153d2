/*
 * Implements the abort flag and its one-time wake-up, whichever of abort and waker comes first.
 */
#include "core/rpc/abort_handle.hpp"

namespace halvorsine::rpc {

void AbortHandle::abort() {
  std::function<void()> waker;
  {
    std::lock_guard lock(mutex_);
    if (aborted_) return;
    aborted_ = true;
    waker = std::move(waker_);
  }
  // Called unlocked, since a waker that used this handle would deadlock.
  if (waker) waker();
}

bool AbortHandle::aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

void AbortHandle::set_waker(std::function<void()> waker) {
  {
    std::lock_guard lock(mutex_);
    // Test and store share the lock, so no abort slips between them.
    if (!aborted_) {
      waker_ = std::move(waker);
      return;
    }
  }
  waker();
}

}  // namespace halvorsine::rpc
