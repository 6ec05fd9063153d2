#pragma once

#include <functional>
#include <mutex>

namespace halvorsine::sdk::media {

// Stops an upload from any thread: the flag that the upload checks between parts, and the stop
// that the running upload installs to break off a write that waits on a slow connection.
class UploadCancel {
 public:
  // Sets the flag and runs the installed stop (outside the lock). Idempotent.
  void cancel();
  bool cancelled() const;
  // Installed by the running upload, removed (with an empty function) when it ends. When the
  // flag is already set, `stop` runs at once.
  void on_cancel(std::function<void()> stop);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> stop_;
};

}  // namespace halvorsine::sdk::media
