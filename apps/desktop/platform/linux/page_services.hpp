#pragma once

#include <cstdint>

#include "apps/desktop/lib/shell_services.hpp"

namespace halvorsine::desktop {

class AppShell;

// The platform services as the page that sent one command sees them: its channels belong to
// the page load that was current when the command arrived.
class PageServices : public ShellServices {
 public:
  PageServices(AppShell& shell, std::uint64_t page_generation);

  std::shared_ptr<ShellChannel> page_channel(std::uint64_t id) override;
  void set_background_color(const Rgba& color) override;
  void minimize_window() override;
  void toggle_maximize_window() override;
  void close_window() override;
  void start_window_drag() override;
  WindowState window_state() override;
  std::optional<std::string> open_external(const std::string& url) override;
  bool show_notification(const std::string& title, const std::string& body,
                         const std::optional<std::string>& room_url) override;
  CredentialStore& credentials() override;
  std::function<void()> main_window_focuser() override;
  std::optional<std::string> install_update(const DownloadedUpdate& update) override;
  std::optional<PushToTalkPlatform> push_to_talk_platform() override;
  std::shared_ptr<CaptureSourceLister> capture_sources() override;
  std::optional<std::filesystem::path> downloads_directory() override;
  std::optional<CapturePlatform> capture_platform() override;

 private:
  AppShell& shell_;
  std::uint64_t page_generation_;
};

}  // namespace halvorsine::desktop
