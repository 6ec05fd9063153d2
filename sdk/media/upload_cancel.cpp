/*
 * One mutex settles whether the cancel or the installed stop came first; in either order the stop
 * runs once, after unlocking.
 */
#include "sdk/media/upload_cancel.hpp"

namespace halvorsine::sdk::media {

void UploadCancel::cancel() {
  std::function<void()> stop;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_)
      return;
    cancelled_ = true;
    stop = std::move(stop_);
  }
  // A stop that calls back into this object would deadlock under the lock.
  if (stop)
    stop();
}

bool UploadCancel::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void UploadCancel::on_cancel(std::function<void()> stop) {
  {
    std::lock_guard lock(mutex_);
    if (!cancelled_) {
      stop_ = std::move(stop);
      return;
    }
  }
  if (stop)
    stop();
}

}  // namespace halvorsine::sdk::media
