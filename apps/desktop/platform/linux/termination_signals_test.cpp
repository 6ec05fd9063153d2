/*
 * Raises SIGTERM and then SIGINT inside a running application and checks that each leads to a
 * normal shutdown and that the default action returns once the watch is destroyed.
 */
#include "apps/desktop/platform/linux/termination_signals.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace halvorsine::desktop {
namespace {

struct QuitRun {
  int signal = 0;
  bool shut_down = false;
};

void on_activate(GApplication* app, QuitRun* run) {
  g_application_hold(app);  // only a quit ends the run
  ::raise(run->signal);
}

void on_shutdown(GApplication*, QuitRun* run) {
  run->shut_down = true;
}

TEST(TerminationSignalsTest, ASignalQuitsTheApplicationThroughItsShutdown) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    QuitRun run{signal};
    GApplication* app = g_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), &run);
    g_signal_connect(app, "shutdown", G_CALLBACK(on_shutdown), &run);
    // Must exist before the run, since activation raises the signal and the default action would
    // kill the test process.
    std::optional<TerminationSignals> signals(std::in_place, app);
    EXPECT_EQ(g_application_run(app, 0, nullptr), 0);
    EXPECT_TRUE(run.shut_down);

    // Once the watch is gone, the signal ends the process again.
    signals.reset();
    struct sigaction action {};
    // A null new action only reads the current one.
    ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
    g_object_unref(app);
  }
}

}  // namespace
}  // namespace halvorsine::desktop
