#include "apps/desktop/platform/linux/startup_marks.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {

namespace {

constexpr std::size_t kLongestStep = 48;

// A step name as the page sends it: short, lower-case letters, digits and dashes; anything else
// is not written to the log.
bool plain_step(const std::string& step) {
  if (step.empty() || step.size() > kLongestStep)
    return false;
  for (const char c : step) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
      return false;
  }
  return true;
}

void on_startup_mark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value))
    return;
  gchar* text = jsc_value_to_string(value);
  const std::string step = text ? text : "";
  g_free(text);
  if (plain_step(step))
    client::startup_step("page " + step);
}

}  // namespace

void receive_startup_marks(WebKitWebView* view) {
  if (!client::startup_trace_enabled())
    return;
  auto* manager = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(manager, "script-message-received::startupMark", G_CALLBACK(on_startup_mark),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "startupMark");
}

}  // namespace halvorsine::desktop
