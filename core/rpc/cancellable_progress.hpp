#pragma once

#include <functional>

#include "core/rpc/listener.hpp"

namespace halvorsine::rpc {

// The progress listener of a long call, registered under its id for as long as the call runs,
// so that cancelling the listener (`rpc_cancel` of its id, or a page reload) stops the call:
// `stop` runs (on the cancelling thread), and no progress item reaches the page after that.
class CancellableProgress {
 public:
  // When the listener was cancelled before the call got here, `stop` runs at once.
  CancellableProgress(Listener listener, std::function<void()> stop);
  ~CancellableProgress();
  CancellableProgress(const CancellableProgress&) = delete;
  CancellableProgress& operator=(const CancellableProgress&) = delete;

  const Listener& listener() const { return listener_; }

 private:
  Listener listener_;
  bool registered_ = false;
};

}  // namespace halvorsine::rpc
