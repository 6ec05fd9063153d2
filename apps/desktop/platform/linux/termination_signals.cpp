#include "apps/desktop/platform/linux/termination_signals.hpp"

#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>

namespace halvorsine::desktop {

namespace {

gboolean quit_application(gpointer app) {
  g_application_quit(G_APPLICATION(app));
  return G_SOURCE_CONTINUE;
}

}  // namespace

TerminationSignals::TerminationSignals(GApplication* app)
    : terminate_source_(g_unix_signal_add(SIGTERM, quit_application, app)),
      interrupt_source_(g_unix_signal_add(SIGINT, quit_application, app)) {}

TerminationSignals::~TerminationSignals() {
  // Removing the last source of a signal gives the signal its default action back.
  g_source_remove(terminate_source_);
  g_source_remove(interrupt_source_);
}

}  // namespace halvorsine::desktop
