/*
 * Connects WebDriver sessions to the existing main view. enable_automation registers a handler on
 * the context; when a session starts, that handler names the program and its version and registers
 * a second one, which answers the session's request for a view. Both handlers receive the same
 * heap-allocated callback as user data.
 */
#include "apps/desktop/platform/linux/automation.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "apps/desktop/lib/app_config.hpp"

namespace halvorsine::desktop {

namespace {

using MainView = std::function<WebKitWebView*()>;

// No view is created here: the session gets the one the window already shows, or null when there
// is none.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, MainView* main_view) {
  return (*main_view)();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                           MainView* main_view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  // The version is passed on as three numbers, so a changed kAppVersion stops the build until they
  // are changed too.
  static_assert(kAppVersion == "26.12.1", "keep the automation version in step");
  webkit_application_info_set_version(info, 26, 12, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), main_view);
}

}  // namespace

void enable_automation(WebKitWebContext* context, std::function<WebKitWebView*()> main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Lives as long as the context, which lives for the whole process.
  auto* holder = new MainView(std::move(main_view));
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), holder);
}

}  // namespace halvorsine::desktop
