#include "core/rpc/cancellable_progress.hpp"

namespace halvorsine::rpc {

CancellableProgress::CancellableProgress(Listener listener, std::function<void()> stop)
    : listener_(std::move(listener)) {
  registered_ = listener_.hub->register_listener(
      listener_.id, ListenerEntry{listener_.abort, nullptr}, listener_.epoch);
  if (!registered_) {
    // Cancelled before the call got here, or sent by a page that has since reloaded.
    listener_.abort->abort();
    stop();
    return;
  }
  listener_.abort->set_waker(std::move(stop));
}

CancellableProgress::~CancellableProgress() {
  if (registered_ && !listener_.abort->aborted())
    listener_.hub->remove_listener(listener_.id, listener_.abort.get());
}

}  // namespace halvorsine::rpc
