#pragma once

typedef struct _GApplication GApplication;

namespace halvorsine::desktop {

// While it lives, SIGTERM and SIGINT quit `app` through its main loop, as closing its last window
// does, so that everything it owns (the accounts' stores among it) is closed in order instead of
// the process ending on the spot. The signal only wakes the main loop: no other work runs in
// the signal handler. Once it is gone, the signals end the process again, so that a second one
// still ends a shutdown that hangs.
class TerminationSignals {
 public:
  explicit TerminationSignals(GApplication* app);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  unsigned terminate_source_ = 0;
  unsigned interrupt_source_ = 0;
};

}  // namespace halvorsine::desktop
