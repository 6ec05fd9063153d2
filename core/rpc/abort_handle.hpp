#pragma once

#include <functional>
#include <mutex>

namespace halvorsine::rpc {

// The abort flag of one listener task, with the means to wake the task.
//
// `abort` and `emit_unless_aborted` share one lock, so once `abort` has returned no event of
// the listener can still be handed to the sink.
class AbortHandle {
 public:
  // Sets the flag, then wakes the task so that it stops at once. Idempotent.
  void abort();
  bool aborted() const;

  // Runs `emit` unless the flag is set, holding the flag's lock while it runs.
  template <class Emit>
  void emit_unless_aborted(Emit&& emit) {
    std::lock_guard lock(mutex_);
    if (!aborted_) emit();
  }

  // Installed by the running task; called (outside the lock) by `abort`. If the flag is
  // already set, the waker runs at once.
  void set_waker(std::function<void()> waker);

 private:
  mutable std::mutex mutex_;
  bool aborted_ = false;
  std::function<void()> waker_;
};

}  // namespace halvorsine::rpc
