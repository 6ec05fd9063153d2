/*
 * Forwards a command's requests to the shell and its main window, and makes the Linux capture and
 * key state parts on demand. One object serves one command, so the callbacks it hands out capture
 * the shell's address and not this object, and they move to the main thread before touching the
 * shell. When there is no main window, window actions do nothing, no channel is made and the
 * window state is the default.
 */
#include "apps/desktop/platform/linux/page_services.hpp"

#include <glib.h>

#include "apps/desktop/platform/linux/app_shell.hpp"
#include "apps/desktop/platform/linux/jpeg_encoder.hpp"
#include "apps/desktop/platform/linux/main_thread.hpp"
#include "apps/desktop/platform/linux/page_channel.hpp"
#include "apps/desktop/platform/linux/pulse_system_audio.hpp"
#include "apps/desktop/platform/linux/x11_capture_sources.hpp"
#include "apps/desktop/platform/linux/x11_frame_grabber.hpp"
#include "apps/desktop/platform/linux/x11_key_state.hpp"

namespace halvorsine::desktop {

PageServices::PageServices(AppShell& shell, std::uint64_t page_generation)
    : shell_(shell), page_generation_(page_generation) {}

std::shared_ptr<ShellChannel> PageServices::page_channel(std::uint64_t id) {
  auto* window = shell_.main_window();
  if (!window)
    return nullptr;
  // Uses the stored generation, not the current one: if the command came in at 3 and a new page
  // has since raised it to 4, this channel's sends return false.
  return std::make_shared<PageChannel>(window->page(), page_generation_, id);
}

void PageServices::set_background_color(const Rgba& color) {
  if (auto* window = shell_.main_window())
    window->set_background_color(color);
}

void PageServices::minimize_window() {
  if (auto* window = shell_.main_window())
    window->minimize();
}

void PageServices::toggle_maximize_window() {
  if (auto* window = shell_.main_window())
    window->toggle_maximize();
}

void PageServices::close_window() {
  if (auto* window = shell_.main_window())
    window->close();
}

void PageServices::start_window_drag() {
  if (auto* window = shell_.main_window())
    window->start_drag();
}

WindowState PageServices::window_state() {
  auto* window = shell_.main_window();
  return window ? window->state() : WindowState{};
}

std::optional<std::string> PageServices::open_external(const std::string& url) {
  return shell_.open_external(url);
}

bool PageServices::show_notification(const std::string& title, const std::string& body,
                                     const std::optional<std::string>& room_url) {
  return shell_.show_notification(title, body, room_url);
}

CredentialStore& PageServices::credentials() {
  return shell_.credentials();
}

std::function<void()> PageServices::main_window_focuser() {
  // The shell must outlive the returned function, which may be called after the command has ended.
  return [shell = &shell_] { run_on_main_thread([shell] { shell->focus_main_window(); }); };
}

std::optional<std::string> PageServices::install_update(const DownloadedUpdate& update) {
  return shell_.install_update(update);
}

std::optional<PushToTalkPlatform> PageServices::push_to_talk_platform() {
  return PushToTalkPlatform{
      .open = open_x11_key_state,
      .emit =
          [shell = &shell_](bool down) {
            // The payload is JSON text, so the state goes out as the bare word true or false.
            run_on_main_thread(
                [shell, down] { shell->emit("push-to-talk", down ? "true" : "false"); });
          },
  };
}

std::shared_ptr<CaptureSourceLister> PageServices::capture_sources() {
  return make_x11_capture_sources();
}

// The person's downloads folder as the desktop names it, else "Downloads" in the home folder.
std::optional<std::filesystem::path> PageServices::downloads_directory() {
  // GLib owns this string; it is null when no downloads folder is configured, and an empty one is
  // treated alike.
  if (const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); named && *named)
    return std::filesystem::path(named);
  const char* home = g_get_home_dir();
  if (!home || !*home)
    return std::nullopt;
  // The path is only put together: nothing here creates the folder or checks that it exists.
  return std::filesystem::path(home) / "Downloads";
}

std::optional<CapturePlatform> PageServices::capture_platform() {
  return make_linux_capture_platform();
}

}  // namespace halvorsine::desktop
