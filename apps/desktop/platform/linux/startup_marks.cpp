/*
 * Passes step names that the page posts to the startupMark handler on to the start-up trace,
 * prefixed with the word page.
 */
#include "apps/desktop/platform/linux/startup_marks.hpp"

#include <webkit2/webkit2.h>

#include <string>

#include "apps/desktop/lib/startup_step_name.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {

namespace {

void on_startup_mark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value))
    return;
  gchar* text = jsc_value_to_string(value);
  const std::string step = text ? text : "";
  // The returned text is the caller's to free, after the copy.
  g_free(text);
  // A post of paint, if the check lets it through, is traced as page paint.
  if (is_plain_step_name(step))
    client::startup_step("page " + step);
}

}  // namespace

void receive_startup_marks(WebKitWebView* view) {
  if (!client::startup_trace_enabled())
    return;
  auto* manager = webkit_web_view_get_user_content_manager(view);
  // Connected before the handler is registered, so that no message can arrive without a listener.
  g_signal_connect(manager, "script-message-received::startupMark", G_CALLBACK(on_startup_mark),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "startupMark");
}

}  // namespace halvorsine::desktop
