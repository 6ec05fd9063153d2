#pragma once

#include <functional>
#include <memory>

#include "apps/desktop/lib/rgba.hpp"
#include "apps/desktop/lib/shell_services.hpp"
#include "apps/desktop/platform/linux/page_target.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebContext WebKitWebContext;

namespace halvorsine::desktop {

// The frameless main window "main" with the page's web view.
class MainWindow {
 public:
  // `automation`: the web view is created to be driven by WebDriver.
  MainWindow(GtkApplication* app, WebKitWebContext* context, bool automation,
             std::function<bool(const std::string&)> open_external);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  bool alive() const { return window_ != nullptr; }
  const std::shared_ptr<PageTarget>& page() const { return page_; }
  void load_entry_page();

  // Restores a minimised window, shows it and gives it the keyboard focus.
  void focus();
  void set_background_color(const Rgba& color);
  void minimize();
  void toggle_maximize();
  void close();
  void start_drag();
  WindowState state() const;

 private:
  static void on_destroy(GtkWindow* window, MainWindow* self);

  GtkWindow* window_ = nullptr;
  std::shared_ptr<PageTarget> page_;
  std::function<bool(const std::string&)> open_external_;
  void* css_provider_ = nullptr;
};

}  // namespace halvorsine::desktop
