#pragma once

#include "apps/desktop/capture/screen_capture.hpp"
#include "apps/desktop/links/pending.hpp"
#include "apps/desktop/loopback/loopback_listeners.hpp"
#include "apps/desktop/push_to_talk/push_to_talk.hpp"
#include "apps/desktop/rpc/core.hpp"
#include "apps/desktop/update/pending_update.hpp"

namespace halvorsine::desktop {

// The managed state, registered at start-up in this order and living for the whole process.
struct ShellManagedState {
  explicit ShellManagedState(unsigned core_threads)
      : core(core_threads), loopback(core.executor()) {}

  Core core;
  Pending pending;
  PushToTalk push_to_talk;
  PendingUpdate pending_update;
  Capture capture;
  // The browser sign-in listeners on the loopback address, on the core's runtime.
  LoopbackListeners loopback;
};

}  // namespace halvorsine::desktop
