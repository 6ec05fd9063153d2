// A stand-in desktop notification server for the shell's end-to-end tests: it owns
// org.freedesktop.Notifications on the test's own D-Bus session, writes every notification it
// is asked to show as one JSON line into the file named by its argument, and, on SIGUSR1,
// reports a click on the newest one (ActionInvoked with the key "default"), as a desktop does.
// It writes the line {"ready":true} once it owns the name.

#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <string>

namespace {

// GDBus checks incoming calls against this description before on_call sees them. The argument
// types of Notify must stay in step with the format string that unpacks them there.
const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// The one instance lives in main and reaches the callbacks as their data pointer. They run on the
// main loop's thread, so no lock is needed. `bus` stays null until the session bus is there, and a
// last_id of 0 means that nothing has been shown.
struct Server {
  FILE* out = nullptr;
  GDBusConnection* bus = nullptr;
  guint32 last_id = 0;
};

std::string json_string(const char* text) {
  std::string quoted = "\"";
  for (const char* c = text; *c; ++c) {
    // Where char is signed, the bytes of a UTF-8 sequence would be negative and fall under the
    // control character test below; as unsigned values they are copied through.
    const auto byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += *c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      quoted += escaped;
    } else {
      quoted += *c;
    }
  }
  return quoted + "\"";
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* server = static_cast<Server*>(data);
  const std::string name = method;
  if (name == "Notify") {
    const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    guint32 replaces = 0;
    GVariant* actions = nullptr;
    GVariant* hints = nullptr;
    gint32 timeout = 0;
    // The '&' strings are borrowed from `parameters` and must not be freed, while the two '@'
    // values are new references, released below.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                  &actions, &hints, &timeout);
    // A replacement keeps the id it names, and otherwise the next number is taken: after id 3, a
    // new notification gets 4, and one that replaces 4 stays 4.
    server->last_id = replaces ? replaces : server->last_id + 1;
    std::string keys = "[";
    GVariantIter iter;
    g_variant_iter_init(&iter, actions);
    const gchar* action = nullptr;
    bool first = true;
    // The array holds keys and labels in turn, and both are recorded in one flat list.
    while (g_variant_iter_next(&iter, "&s", &action)) {
      keys += (first ? "" : ",") + json_string(action);
      first = false;
    }
    keys += "]";
    std::fprintf(server->out, "{\"id\":%u,\"app\":%s,\"summary\":%s,\"body\":%s,\"actions\":%s}\n",
                 server->last_id, json_string(app).c_str(), json_string(summary).c_str(),
                 json_string(body).c_str(), keys.c_str());
    // Without the flush the line would stay in the stdio buffer while a test waits for it in the
    // file.
    std::fflush(server->out);
    g_variant_unref(actions);
    g_variant_unref(hints);
    // Returning a value also gives up the invocation, so each branch answers exactly once and does
    // not touch it afterwards.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", server->last_id));
  } else if (name == "GetCapabilities") {
    const gchar* capabilities[] = {"body", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "stand-in", "halvorsine-tests", "1", "1.2"));
  } else {
    // CloseNotification ends here: it gets an empty reply and nothing is recorded.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

// GLib calls this from the main loop and not inside the signal handler itself, which is why it may
// use D-Bus.
gboolean on_click(gpointer data) {
  auto* server = static_cast<Server*>(data);
  if (server->bus && server->last_id) {
    g_dbus_connection_emit_signal(server->bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", server->last_id, "default"), nullptr);
    // Emitting only queues the signal; the flush waits until it has been written to the bus.
    g_dbus_connection_flush_sync(server->bus, nullptr, nullptr);
  }
  return G_SOURCE_CONTINUE;
}

// Runs before the name is requested, so the object is already registered when clients can find the
// name.
void on_bus(GDBusConnection* bus, const gchar*, gpointer data) {
  auto* server = static_cast<Server*>(data);
  server->bus = bus;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0],
                                    &vtable, server, nullptr, nullptr);
  // The registration holds its own reference to the interface description.
  g_dbus_node_info_unref(node);
}

void on_name(GDBusConnection*, const gchar*, gpointer data) {
  auto* server = static_cast<Server*>(data);
  std::fprintf(server->out, "{\"ready\":true}\n");
  std::fflush(server->out);
}

// Because the name is requested without queueing, an owner already on the bus leads here at once,
// as does a failed bus connection.
void on_name_lost(GDBusConnection*, const gchar*, gpointer) {
  std::fprintf(stderr, "could not own org.freedesktop.Notifications\n");
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <record file>\n", argv[0]);
    return 2;
  }
  Server server;
  // Append mode keeps the lines already in the file.
  server.out = std::fopen(argv[1], "a");
  if (!server.out)
    return 1;
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications",
                 G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_bus, on_name, on_name_lost, &server,
                 nullptr);
  // Both signal sources are added before the loop runs, and the ready line is written from inside
  // it, so a test that has seen that line can send either signal.
  g_unix_signal_add(SIGUSR1, on_click, &server);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(
      SIGTERM,
      [](gpointer l) {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  std::fclose(server.out);
  return 0;
}
