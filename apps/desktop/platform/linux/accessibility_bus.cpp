#include "apps/desktop/platform/linux/accessibility_bus.hpp"

#include <gio/gio.h>

#include <initializer_list>

namespace halvorsine::desktop {

namespace {

constexpr int kAnswerTimeoutMs = 1000;

// Whether accessibility is asked for: the accessibility bus runs and says that the desktop's
// accessibility setting or a screen reader is on. Asked without starting the bus. When there
// is no answer for another reason than a bus that is not running, the toolkit and the engine
// are left to decide as they would.
bool accessibility_wanted(GDBusConnection* session) {
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(
      session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
      g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerTimeoutMs, nullptr, &error);
  if (!answer) {
    const bool not_running = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                             g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_error_free(error);
    return !not_running;
  }
  GVariant* properties = g_variant_get_child_value(answer, 0);
  gboolean enabled = FALSE;
  gboolean screen_reader = FALSE;
  g_variant_lookup(properties, "IsEnabled", "b", &enabled);
  g_variant_lookup(properties, "ScreenReaderEnabled", "b", &screen_reader);
  g_variant_unref(properties);
  g_variant_unref(answer);
  return enabled || screen_reader;
}

}  // namespace

void skip_unused_accessibility_bus() {
  // An address in the environment is the session's (or the person's) own choice.
  for (const char* chosen : {"AT_SPI_BUS_ADDRESS", "WEBKIT_A11Y_BUS_ADDRESS"}) {
    if (g_getenv(chosen))
      return;
  }
  // The process's shared connection, kept open: the application registers on it next, and
  // would otherwise connect a second time.
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!session)
    return;  // no session bus, nothing that could be started
  if (accessibility_wanted(session))
    return;
  // An empty address: the engine's web processes join no accessibility bus, so its registry is
  // never started. The toolkit's own switch keeps its bridge from asking for one.
  g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", FALSE);
}

}  // namespace halvorsine::desktop
