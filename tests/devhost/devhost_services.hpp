#pragma once

#include <cstdint>
#include <optional>

#include "apps/desktop/lib/shell_services.hpp"
#include "tests/devhost/page_sockets.hpp"

namespace halvorsine::devhost {

// The shell services as the dev host offers them to one command of one page. A browser tab has
// no native window, notifications or system opener, so those answer stand-ins:
// - window buttons and dragging do nothing; the window state is "focused" and nothing else;
// - the background colour is accepted and not applied;
// - notifications are not shown (answer false);
// - external links are not opened (answer success, so the page goes on as after a click);
// - credentials live in memory for the launch (MemoryCredentialStore).
// Screen and window capture is the shell's own, on the X server that $DISPLAY names, where the
// dev host was built with it; elsewhere the page falls back to the browser's capture.
class DevHostServices : public desktop::ShellServices {
 public:
  DevHostServices(PageSockets& sockets, std::optional<std::uint64_t> page,
                  desktop::CredentialStore& credentials)
      : sockets_(sockets), page_(page), credentials_(credentials) {}

  std::shared_ptr<desktop::ShellChannel> page_channel(std::uint64_t id) override;
  void set_background_color(const desktop::Rgba&) override {}
  void minimize_window() override {}
  void toggle_maximize_window() override {}
  void close_window() override {}
  void start_window_drag() override {}
  desktop::WindowState window_state() override;
  std::optional<std::string> open_external(const std::string&) override { return std::nullopt; }
  bool show_notification(const std::string&, const std::string&,
                         const std::optional<std::string>&) override {
    return false;
  }
  desktop::CredentialStore& credentials() override { return credentials_; }
  std::function<void()> main_window_focuser() override {
    return [] {};
  }
  std::shared_ptr<desktop::CaptureSourceLister> capture_sources() override;
  std::optional<desktop::CapturePlatform> capture_platform() override;

 private:
  PageSockets& sockets_;
  std::optional<std::uint64_t> page_;
  desktop::CredentialStore& credentials_;
};

}  // namespace halvorsine::devhost
