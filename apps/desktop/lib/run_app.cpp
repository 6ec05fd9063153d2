#include "apps/desktop/lib/run_app.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/desktop/lib/app_config.hpp"
#include "apps/desktop/platform/linux/accessibility_bus.hpp"
#include "apps/desktop/platform/linux/app_shell.hpp"
#include "apps/desktop/platform/linux/termination_signals.hpp"
#include "core/client/heap_release.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {

namespace {

struct Arguments {
  bool automation = false;
  std::vector<std::string> links;
};

Arguments read_arguments(GApplicationCommandLine* command_line) {
  Arguments arguments;
  gint argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  const std::string scheme_prefix = std::string(kAppIdentifier) + ":";
  for (gint i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--automation") {
      arguments.automation = true;
    } else if (argument.rfind(scheme_prefix, 0) == 0) {
      arguments.links.emplace_back(argument);
    }
  }
  g_strfreev(argv);
  return arguments;
}

struct Running {
  std::unique_ptr<AppShell> shell;
};

// Runs in the first instance, for its own start and for every later start that handed its
// arguments over.
int on_command_line(GApplication* app, GApplicationCommandLine* command_line, Running* running) {
  const auto arguments = read_arguments(command_line);
  if (!running->shell) {
    client::startup_step("gtk ready");
    running->shell = std::make_unique<AppShell>(GTK_APPLICATION(app), arguments.automation);
    if (auto failure = running->shell->setup()) {
      std::fprintf(stderr, "Failed to setup app: %s\n", failure->c_str());
      g_application_quit(app);
      return 1;
    }
  } else {
    running->shell->focus_main_window();
  }
  for (const auto& link : arguments.links)
    running->shell->handle_deep_link(link);
  return 0;
}

// Gives up the application's name on the session bus, so that a program started next becomes
// the first instance instead of handing its arguments over to this ending one.
void release_application_name(GApplication* app) {
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  if (!bus)
    return;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", std::string(kAppIdentifier).c_str()), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (answer)
    g_variant_unref(answer);
}

// Replaces this process with the updated program, keeping the start's options (not its links,
// which were delivered already). Answers only when that fails.
void start_updated_program(const std::filesystem::path& program, int argc, char** argv) {
  std::string path = program.string();
  std::vector<char*> arguments = {path.data()};
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--"))
      arguments.push_back(argv[i]);
  }
  arguments.push_back(nullptr);
  execv(path.c_str(), arguments.data());
  std::perror("[update] cannot start the updated program");
}

}  // namespace

int run_app(int argc, char** argv) {
  client::startup_step("main");
  client::limit_heap_arenas();
  skip_unused_accessibility_bus();
  Running running;
  GtkApplication* app =
      gtk_application_new(std::string(kAppIdentifier).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), &running);
  auto signals = std::make_unique<TerminationSignals>(G_APPLICATION(app));
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  signals.reset();
  std::optional<std::filesystem::path> restart;
  if (running.shell)
    restart = running.shell->restart_program();
  running.shell.reset();
  if (restart)
    release_application_name(G_APPLICATION(app));
  g_object_unref(app);
  if (restart)
    start_updated_program(*restart, argc, argv);
  return status;
}

}  // namespace halvorsine::desktop
