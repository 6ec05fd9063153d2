#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/desktop/capture/capture_sources.hpp"
#include "apps/desktop/capture/screen_capture.hpp"
#include "apps/desktop/lib/rgba.hpp"
#include "apps/desktop/push_to_talk/push_to_talk.hpp"
#include "apps/desktop/rpc/shell_channel.hpp"
#include "apps/desktop/update/pending_update.hpp"

namespace halvorsine::desktop {

struct WindowState {
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool focused = false;
};

// The outcome of one credential-store operation: the secret (for a lookup; none when there is
// no entry) or the store's error text.
struct CredentialResult {
  bool ok = false;
  std::optional<std::string> secret;
  std::string error;
};
using CredentialDone = std::function<void(CredentialResult)>;

// The system's protected credential store: one secret per key. Each operation answers once,
// possibly later, on the shell's main thread.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual void lookup(const std::string& key, CredentialDone done) = 0;
  virtual void store(const std::string& key, const std::string& secret, CredentialDone done) = 0;
  virtual void remove(const std::string& key, CredentialDone done) = 0;
};

// What the commands need of the platform, as seen from the page that sent the command: its
// window, its channels, the system's opener, notifications and credential store.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // The channel with this id made by the calling page.
  virtual std::shared_ptr<ShellChannel> page_channel(std::uint64_t id) = 0;
  virtual void set_background_color(const Rgba& color) = 0;
  virtual void minimize_window() = 0;
  virtual void toggle_maximize_window() = 0;
  virtual void close_window() = 0;
  virtual void start_window_drag() = 0;
  virtual WindowState window_state() = 0;
  // Opens the address with the system's default handler; answers the failure text or none.
  virtual std::optional<std::string> open_external(const std::string& url) = 0;
  virtual bool show_notification(const std::string& title, const std::string& body,
                                 const std::optional<std::string>& room_url) = 0;
  virtual CredentialStore& credentials() = 0;
  // Brings the main window forward; the answer may be called from any thread, at any time.
  virtual std::function<void()> main_window_focuser() = 0;
  // Installs the update over the running program and restarts it; answers the failure, or none
  // when the restart is under way. A host that cannot replace its program says so.
  virtual std::optional<std::string> install_update(const DownloadedUpdate&) {
    return "this program does not install updates";
  }
  // The global key state and the page's "push-to-talk" event; none where the system offers no
  // key state outside the program's own windows.
  virtual std::optional<PushToTalkPlatform> push_to_talk_platform() { return std::nullopt; }
  // The folder where files the person saves go; none where the host has no such folder.
  virtual std::optional<std::filesystem::path> downloads_directory() { return std::nullopt; }
  // The screens and windows that can be shared; none where the system cannot capture them.
  virtual std::shared_ptr<CaptureSourceLister> capture_sources() { return nullptr; }
  // Screen, window and system-sound capture; none where the system offers none.
  virtual std::optional<CapturePlatform> capture_platform() { return std::nullopt; }
};

}  // namespace halvorsine::desktop
