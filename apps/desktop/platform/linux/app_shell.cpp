/*
 * Builds the Linux shell around one GTK application and connects its parts. The setup step has a
 * fixed order: data directory, key cache, head start of the core, link registration and update
 * loop, then the web context with its page scheme, and last the window that loads the page. Later,
 * links and notification clicks take one path to the page: the target is stored in the shared
 * state, the window is focused and an event with a null payload announces it. The update loop's
 * event is moved to the main thread before it touches the window.
 */
#include "apps/desktop/platform/linux/app_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "apps/desktop/lib/app_config.hpp"
#include "apps/desktop/lib/data_directory.hpp"
#include "apps/desktop/lib/external_link.hpp"
#include "apps/desktop/lib/notification_text.hpp"
#include "apps/desktop/links/deep_link_route.hpp"
#include "apps/desktop/links/link_scheme_registration.hpp"
#include "apps/desktop/platform/linux/automation.hpp"
#include "apps/desktop/platform/linux/embedded_assets.hpp"
#include "apps/desktop/platform/linux/main_thread.hpp"
#include "apps/desktop/platform/linux/page_scheme.hpp"
#include "apps/desktop/platform/linux/page_script.hpp"
#include "apps/desktop/platform/linux/restore_head_start.hpp"
#include "apps/desktop/platform/linux/secret_store_key_cache.hpp"
#include "apps/desktop/update/install_package.hpp"
#include "apps/desktop/update/update_settings.hpp"
#include "apps/desktop/update/updater.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {

namespace {

// Between 2 and 4 threads: 16 cores give 4, and an unknown count, which the library reports as 0,
// gives 2.
unsigned core_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
}

// Whether a notification sent now can be shown: the application is registered on the session
// bus and a notification server (the freedesktop one, or GTK's) owns its name there. GLib sends
// notifications without answering whether they arrived.
bool notification_service_present(GApplication* app) {
  // Null as long as the application is not registered on a session bus.
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus)
    return false;
  for (const char* name : {"org.freedesktop.Notifications", "org.gtk.Notifications"}) {
    // This blocks the main thread for up to a second per name. A failed call counts as "not
    // owned", and the next name is tried.
    GVariant* answer = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        1000, nullptr, nullptr);
    if (!answer)
      continue;
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    if (owned)
      return true;
  }
  return false;
}

// The running executable, as the system resolved it.
std::optional<std::filesystem::path> running_program() {
  std::error_code error;
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    return std::nullopt;
  return program;
}

// Starts a helper program without waiting for it; a missing one is no failure.
void start_detached(std::vector<std::string> arguments) {
  // The pointers lead into `arguments`, which is taken by value and so stays alive until the spawn
  // call has returned. The list ends with a null pointer, as exec expects.
  std::vector<char*> argv;
  for (auto& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  g_spawn_async(nullptr, argv.data(), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                         G_SPAWN_STDERR_TO_DEV_NULL),
                nullptr, nullptr, nullptr, nullptr);
}

// The entry's icon, the page's logo, in the user's icon theme folder.
void install_icon(const std::filesystem::path& icons) {
  const auto* logo = find_page_asset("/assets/images/logo.svg");
  if (!logo)
    return;
  const auto folder = icons / "hicolor" / "scalable" / "apps";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::string name(kAppIdentifier);
  name += ".svg";
  std::ofstream out(folder / name, std::ios::binary);
  out.write(logo->bytes.data(), static_cast<std::streamsize>(logo->bytes.size()));
}

// The target decides what a click does: one that starts with "/" is a room address and is opened,
// while an empty or other text, or no parameter, just brings the window forward.
void on_open_room_action(GSimpleAction*, GVariant* parameter, AppShell* shell) {
  const char* room_url = parameter ? g_variant_get_string(parameter, nullptr) : "";
  if (room_url[0] == '/') {
    shell->open_room_from_notification(room_url);
  } else {
    shell->focus_main_window();
  }
}

}  // namespace

AppShell::AppShell(GtkApplication* app, bool automation)
    : app_(app), automation_(automation), state_(core_threads()) {
  client::startup_step("core runtime started");
}

// The window was built with the context, so it goes first; left to the member destructors, it
// would outlive the reference dropped here.
AppShell::~AppShell() {
  window_.reset();
  if (context_)
    g_object_unref(context_);
}

std::optional<std::string> AppShell::setup() {
  if (auto failure = enter_data_directory(app_data_directory()))
    return failure;
  // This has to precede the head start, which opens a store on the core's threads and should
  // already find the cache.
  keep_store_keys_in_credential_store();
  // The core opens the last account's store while the web process launches.
  start_restore_head_start(state_.core.executor());
  register_own_link_scheme();
  start_update_task();

  context_ = webkit_web_context_new();
  client::startup_step("web context made");
  auto* security = webkit_web_context_get_security_manager(context_);
  // The page's origin is a secure context, like an https origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
  register_page_scheme(context_, *this);
  // The window does not exist yet at this point, so the callback looks it up when a session asks,
  // and answers null once it is closed.
  if (automation_) {
    enable_automation(context_, [this]() -> WebKitWebView* {
      auto* window = main_window();
      return window ? window->page()->view : nullptr;
    });
  }

  // Notifications name this action "app.open-room": "app." is the prefix GIO gives to the actions
  // of the application. The string parameter carries the room address.
  GSimpleAction* open_room = g_simple_action_new("open-room", G_VARIANT_TYPE_STRING);
  g_signal_connect(open_room, "activate", G_CALLBACK(on_open_room_action), this);
  g_action_map_add_action(G_ACTION_MAP(app_), G_ACTION(open_room));
  // The action map holds its own reference.
  g_object_unref(open_room);

  // The window's callback expects success as true, whereas open_external answers an error text or
  // nothing, hence the inversion.
  window_ = std::make_unique<MainWindow>(
      app_, context_, automation_,
      [this](const std::string& url) { return !open_external(url).has_value(); });
  window_->load_entry_page();
  client::startup_step("page load requested");
  return std::nullopt;
}

// A store opened with a text passphrase derives its key once; later opens find it beside the
// passphrase in the system's credential store.
void AppShell::keep_store_keys_in_credential_store() {
  sdk::store::set_store_key_cache(std::make_shared<SecretStoreKeyCache>());
}

// Links of the application's scheme open in this program: its desktop entry in the user's
// applications folder names this executable. Not being registered is no reason not to start.
void AppShell::register_own_link_scheme() {
  const auto program = running_program();
  if (!program)
    return;
  const auto applications = std::filesystem::path(g_get_user_data_dir()) / "applications";
  auto outcome = register_link_scheme(applications, *program);
  // A failure is logged and start-up continues.
  if (auto* failure = std::get_if<std::string>(&outcome)) {
    std::fprintf(stderr, "[links] %s\n", failure->c_str());
    return;
  }
  // The icon and the two helper programs are needed after the entry was written; with another
  // outcome they are skipped, which spares a normal start two processes.
  if (std::get<LinkSchemeRegistration>(outcome) != LinkSchemeRegistration::written)
    return;
  install_icon(std::filesystem::path(g_get_user_data_dir()) / "icons");
  start_detached({"update-desktop-database", applications.string()});
  start_detached({"xdg-mime", "default", std::string(kLinkSchemeEntryName),
                  "x-scheme-handler/" + std::string(kAppIdentifier)});
}

void AppShell::start_update_task() {
  // Without a usable configuration there is no update loop, and the program runs on without
  // updates.
  auto config = updater_config(update_package_url(), update_public_key(), kAppVersion,
                               app_data_directory() / "update");
  if (!config)
    return;
  // The loop runs on the core's executor, while emit touches the window and belongs to the main
  // thread. The inner callback captures `this`, so the shell has to outlive it.
  start_update_loop(state_.core.executor(), std::move(*config), state_.pending_update,
                    [this] { run_on_main_thread([this] { emit("update-downloaded", "null"); }); });
}

std::optional<std::string> AppShell::install_update(const DownloadedUpdate& update) {
  const auto program = running_program();
  if (!program)
    return "cannot find the running program";
  return install_package(update.package, *program, [this](const std::filesystem::path& next) {
    // The path is stored before quitting, because restart_program is read after the application
    // has ended. g_application_quit just asks the main loop to stop, so this call still returns to
    // its caller.
    restart_program_ = next;
    g_application_quit(G_APPLICATION(app_));
  });
}

// A link without a route is dropped and does not even raise the window. Otherwise the route is
// stored before the event goes out, so that it is already there when the page reacts, and it is
// kept if no window can take the event.
void AppShell::handle_deep_link(const std::string& url) {
  auto route = deep_link_route(url);
  if (!route)
    return;
  state_.pending.store_link(std::move(*route));
  focus_main_window();
  emit("deep-link", "null");
}

void AppShell::open_room_from_notification(const std::string& room_url) {
  state_.pending.store_room(room_url);
  focus_main_window();
  emit("open-room", "null");
}

void AppShell::focus_main_window() {
  if (auto* window = main_window())
    window->focus();
}

// With no live window the event is lost; whatever must survive that belongs in the state first.
void AppShell::emit(const std::string& name, const std::string& payload_json) {
  if (auto* window = main_window())
    emit_page_event(*window->page(), name, payload_json);
}

bool AppShell::show_notification(const std::string& title, const std::string& body,
                                 const std::optional<std::string>& room_url) {
  // Answering false here tells the caller that nothing was shown, which GLib itself would not
  // report.
  if (!notification_service_present(G_APPLICATION(app_)))
    return false;
  GNotification* notification = g_notification_new(notification_plain_text(title).c_str());
  g_notification_set_body(notification, notification_plain_text(body).c_str());
  // Without a room there is no default action, and a click merely activates the application.
  if (room_url) {
    g_notification_set_default_action_and_target_value(notification, "app.open-room",
                                                       g_variant_new_string(room_url->c_str()));
  }
  // No id is given, so a later notification does not replace this one.
  g_application_send_notification(G_APPLICATION(app_), nullptr, notification);
  g_object_unref(notification);
  return true;
}

std::optional<std::string> AppShell::open_external(const std::string& url) {
  if (!is_openable_external(url))
    return "only http, https, mailto and tel addresses open";
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error))
    return std::nullopt;
  // The message is copied before the error that owns it is freed.
  std::string text = error ? error->message : "no default handler";
  if (error)
    g_error_free(error);
  return text;
}

}  // namespace halvorsine::desktop
