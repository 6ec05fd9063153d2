/*
 * Calls into the page by running one of three fixed scripts as an async function body, with the
 * values bound as named arguments. Channel deliveries first check the target's view and
 * generation, so a message queued for an earlier page is dropped; events skip the generation and
 * go to whatever page is loaded. Results and script errors are collected and discarded.
 */
#include "apps/desktop/platform/linux/page_script.hpp"

#include <webkit2/webkit2.h>

namespace halvorsine::desktop {

namespace {

// The page's shell module installs window.__halvorsineShell before it makes any channel or
// listens to any event. Values travel as arguments, never spliced into the script's text.
constexpr const char* kDeliverScript =
    "const shell = window.__halvorsineShell; if (shell) shell.deliver(channel, message);";
// Script arguments carry no bytes, so a binary message travels as base64 and is turned back
// into bytes before the page sees it.
constexpr const char* kDeliverBytesScript =
    "const shell = window.__halvorsineShell; if (!shell) return;"
    "let bytes;"
    "if (typeof Uint8Array.fromBase64 === 'function') { bytes = Uint8Array.fromBase64(base64); }"
    "else { const text = atob(base64); bytes = new Uint8Array(text.length);"
    "  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i); }"
    "shell.deliver(channel, bytes);";
constexpr const char* kEmitScript =
    "const shell = window.__halvorsineShell; if (shell) shell.emit(name, payload);";

void ignore_result(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  // The finish call hands over a value or an error, and both are owned here, so each is released
  // though neither is used.
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value)
    g_object_unref(value);
  if (error)
    g_error_free(error);
}

// The length -1 marks a null-terminated script. The arguments arrive with a floating reference,
// which the call consumes, so callers don't release them.
void call_page(WebKitWebView* view, const char* script, GVariant* arguments) {
  webkit_web_view_call_async_javascript_function(view, script, -1, arguments, nullptr, nullptr,
                                                 nullptr, ignore_result, nullptr);
}

}  // namespace

void deliver_to_page_channel(PageTarget& target, std::uint64_t generation, std::uint64_t channel_id,
                             const std::string& message) {
  if (!target.view || target.generation.load() != generation)
    return;
  // g_variant_new_string needs valid UTF-8 and stops at a zero byte; the check with an explicit
  // length rejects both, so such a message is dropped whole and not cut short.
  if (!g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr))
    return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  // Numbers in the page are doubles, so an id is exact up to 2^53 (9007199254740992); beyond that,
  // neighbouring ids could become equal.
  g_variant_builder_add(&arguments, "{sv}", "channel",
                        g_variant_new_double(static_cast<double>(channel_id)));
  g_variant_builder_add(&arguments, "{sv}", "message", g_variant_new_string(message.c_str()));
  call_page(target.view, kDeliverScript, g_variant_builder_end(&arguments));
}

void deliver_bytes_to_page_channel(PageTarget& target, std::uint64_t generation,
                                   std::uint64_t channel_id,
                                   const std::vector<std::uint8_t>& bytes) {
  if (!target.view || target.generation.load() != generation)
    return;
  // Three bytes become four characters, with padding at the end: 4 bytes give 8 characters.
  gchar* base64 = g_base64_encode(bytes.data(), bytes.size());
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "channel",
                        g_variant_new_double(static_cast<double>(channel_id)));
  // The variant takes ownership of base64, so it must not be freed here.
  g_variant_builder_add(&arguments, "{sv}", "base64", g_variant_new_take_string(base64));
  call_page(target.view, kDeliverBytesScript, g_variant_builder_end(&arguments));
}

void emit_page_event(PageTarget& target, const std::string& name, const std::string& payload_json) {
  if (!target.view)
    return;
  if (!g_utf8_validate(payload_json.data(), static_cast<gssize>(payload_json.size()), nullptr)) {
    return;
  }
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  call_page(target.view, kEmitScript, g_variant_builder_end(&arguments));
}

}  // namespace halvorsine::desktop
