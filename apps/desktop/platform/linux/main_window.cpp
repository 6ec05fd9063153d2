/*
 * Builds a GTK window around one WebKit view and keeps a shared PageTarget in step with it, so
 * that other code can tell which page is loaded. The constructor wires the signals;
 * load_entry_page then starts the page, and each committed load raises the generation, which makes
 * channels of the earlier page stale. Link clicks pass through on_decide_policy, which may hand
 * them to open_external_. When GTK destroys the window, on_destroy clears window_ and the view
 * pointer; from then on the window operations do nothing and state() gives defaults.
 */
#include "apps/desktop/platform/linux/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "apps/desktop/lib/app_config.hpp"
#include "apps/desktop/lib/external_link.hpp"
#include "apps/desktop/lib/gpu_rendering.hpp"
#include "apps/desktop/platform/linux/permission_hook.hpp"
#include "apps/desktop/platform/linux/startup_marks.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {

namespace {

const char* load_step(WebKitLoadEvent event) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      return "page load started";
    case WEBKIT_LOAD_REDIRECTED:
      return "page load redirected";
    case WEBKIT_LOAD_COMMITTED:
      return "page load committed";
    case WEBKIT_LOAD_FINISHED:
      return "page load finished";
  }
  return "page load changed";
}

// Each load event goes to the startup trace, but only the commit changes the generation: until
// then the old document is still in place and its channels may keep sending.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, PageTarget* page) {
  client::startup_step(load_step(event));
  // A new page: channels of the previous one must not reach it.
  if (event == WEBKIT_LOAD_COMMITTED)
    page->generation.fetch_add(1);
}

// The page's own title bar closes the window; so may a page script or a WebDriver session.
void on_web_view_close(WebKitWebView*, GtkWindow* window) {
  gtk_window_close(window);
}

// A link clicked with the primary button that asks for a new window (target "_blank"), or that
// is clicked with Ctrl or Shift held, opens in the system's default handler when its scheme is
// http, https, mailto or tel; the shell never opens a second window. Meta and Alt are left to
// the page.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type,
                          std::function<bool(const std::string&)>* open_external) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Response decisions are not link clicks, and the cast below needs a navigation decision;
    // FALSE leaves them to WebKit's default handler.
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto modifiers = webkit_navigation_action_get_modifiers(action);
  // The modifiers are a bit mask: with Ctrl and Alt both held, GDK_CONTROL_MASK and GDK_MOD1_MASK
  // are set, so meta_or_alt is true and the click is not sent outside.
  const bool meta_or_alt = modifiers & (GDK_MOD1_MASK | GDK_META_MASK | GDK_SUPER_MASK);
  // WebKit reports 0 when no mouse button started the navigation and 1 for the primary one, so a
  // link opened from the keyboard passes while the middle button (2) does not.
  const bool primary_button = webkit_navigation_action_get_mouse_button(action) <= 1;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (is_openable_external(uri) && primary_button && !meta_or_alt)
      (*open_external)(uri);
    // Ignored whether or not the link was handed over: letting the decision through would ask for
    // a second window.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Reloads, form posts and script navigations are not link clicks, so they stay in the view even
  // with Ctrl held.
  const bool link_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  const bool new_window_modifier = modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  if (link_click && primary_button && new_window_modifier && !meta_or_alt &&
      is_openable_external(uri)) {
    (*open_external)(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

MainWindow::MainWindow(GtkApplication* app, WebKitWebContext* context, bool automation,
                       std::function<bool(const std::string&)> open_external)
    : page_(std::make_shared<PageTarget>()), open_external_(std::move(open_external)) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, std::string(kProductName).c_str());
  gtk_window_set_default_size(window_, kMainWindowWidth, kMainWindowHeight);
  GdkGeometry minimum{};
  minimum.min_width = kMainWindowMinWidth;
  minimum.min_height = kMainWindowMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  // The page draws its own title bar.
  gtk_window_set_decorated(window_, FALSE);

  WebKitSettings* settings = webkit_settings_new();
  // Without a graphics device the compositor's GL would be emulated on the processor: drawing
  // without it costs the web process a fraction of the time and memory.
  if (!gpu_rendering_available()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "settings", settings, "is-controlled-by-automation",
                                            automation, nullptr));
  // The view holds its own reference to the settings, so the one from webkit_settings_new is given
  // up here.
  g_object_unref(settings);
  // A borrowed pointer: the window takes over the view's floating reference when the view is added
  // below, and on_destroy clears this copy.
  page_->view = view;
  client::startup_step("web view made");
  receive_startup_marks(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), page_.get());
  g_signal_connect(view, "close", G_CALLBACK(on_web_view_close), window_);
  g_signal_connect(view, "permission-request", G_CALLBACK(answer_permission_request), nullptr);
  // The handler gets the address of the member, not a copy, so open_external_ must outlive the
  // view's signals; the same goes for page_ in load-changed.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &open_external_);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  gtk_widget_show_all(GTK_WIDGET(window_));
  client::startup_step("window shown");
}

MainWindow::~MainWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (css_provider_)
    g_object_unref(css_provider_);
}

void MainWindow::on_destroy(GtkWindow*, MainWindow* self) {
  self->window_ = nullptr;
  self->page_->view = nullptr;
  self->page_->generation.fetch_add(1);
}

void MainWindow::load_entry_page() {
  if (!page_->view)
    return;
  const std::string uri = std::string(kPageOrigin) + "/" + std::string(kPageEntry);
  webkit_web_view_load_uri(page_->view, uri.c_str());
}

void MainWindow::focus() {
  if (!window_)
    return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

void MainWindow::set_background_color(const Rgba& color) {
  if (!window_)
    return;
  // GDK wants channels from 0 to 1; dividing by 255.0 avoids integer division, so a red of 51
  // becomes 0.2 and not 0.
  const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                     color.alpha / 255.0};
  if (!css_provider_) {
    css_provider_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)),
                                   GTK_STYLE_PROVIDER(css_provider_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gchar* color_text = gdk_rgba_to_string(&rgba);
  gchar* css = g_strdup_printf("window { background-color: %s; }", color_text);
  const bool window_done =
      gtk_css_provider_load_from_data(GTK_CSS_PROVIDER(css_provider_), css, -1, nullptr);
  g_free(css);
  g_free(color_text);
  // The view paints its own background before the page has drawn, so it gets the same colour, but
  // only once the window's rule has parsed.
  if (window_done && page_->view)
    webkit_web_view_set_background_color(page_->view, &rgba);
}

void MainWindow::minimize() {
  if (window_)
    gtk_window_iconify(window_);
}

void MainWindow::toggle_maximize() {
  if (!window_)
    return;
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
}

void MainWindow::close() {
  if (window_)
    gtk_window_close(window_);
}

void MainWindow::start_drag() {
  if (!window_)
    return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return;
  gint x = 0;
  gint y = 0;
  // The press was handled inside the page and brings no GDK event here, so the pointer is asked
  // for its root window coordinates, which the move needs.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

WindowState MainWindow::state() const {
  WindowState state;
  if (!window_)
    return state;
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  // The GDK window exists only after the widget is realized; before that the default state is
  // returned.
  if (!gdk_window)
    return state;
  const auto flags = gdk_window_get_state(gdk_window);
  state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
  state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.focused = gtk_window_is_active(window_);
  return state;
}

}  // namespace halvorsine::desktop
