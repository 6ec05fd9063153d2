#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "apps/desktop/lib/shell_state.hpp"
#include "apps/desktop/platform/linux/main_window.hpp"
#include "apps/desktop/platform/linux/secret_credential_store.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;

namespace halvorsine::desktop {

// Everything the running shell owns: the managed state, the web context, the main window
// and the platform services. Main thread only, except where a member says otherwise.
class AppShell {
 public:
  AppShell(GtkApplication* app, bool automation);
  ~AppShell();
  AppShell(const AppShell&) = delete;
  AppShell& operator=(const AppShell&) = delete;

  // The setup step: data directory as the current directory, then the main window with the
  // page. Answers the failure text, or none.
  std::optional<std::string> setup();

  GtkApplication* app() const { return app_; }
  ShellManagedState& state() { return state_; }
  MainWindow* main_window() { return window_ && window_->alive() ? window_.get() : nullptr; }
  CredentialStore& credentials() { return credentials_; }

  // A link of the application's scheme, from the command line or a second start.
  void handle_deep_link(const std::string& url);
  // A click on one of the program's notifications that carried a room address.
  void open_room_from_notification(const std::string& room_url);
  void focus_main_window();
  // Emits a shell event with a JSON payload to the page.
  void emit(const std::string& name, const std::string& payload_json);
  bool show_notification(const std::string& title, const std::string& body,
                         const std::optional<std::string>& room_url);
  std::optional<std::string> open_external(const std::string& url);
  // Installs the update over this program's folder and, once that worked, ends the application
  // so that `restart_program` starts the new one. Answers the failure, or none.
  std::optional<std::string> install_update(const DownloadedUpdate& update);
  // The program to start in place of this one when the application has ended, if any.
  const std::optional<std::filesystem::path>& restart_program() const { return restart_program_; }

 private:
  void keep_store_keys_in_credential_store();
  void register_own_link_scheme();
  void start_update_task();

  GtkApplication* app_;
  bool automation_;
  ShellManagedState state_;
  WebKitWebContext* context_ = nullptr;
  std::unique_ptr<MainWindow> window_;
  SecretCredentialStore credentials_;
  std::optional<std::filesystem::path> restart_program_;
};

}  // namespace halvorsine::desktop
