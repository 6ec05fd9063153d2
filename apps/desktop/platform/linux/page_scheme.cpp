/*
 * Answers requests for the page's URI scheme in a fixed order: the origin prefix is tested first,
 * then the command path, and what remains is looked up as an embedded asset for GET. A command has
 * to pass the own-origin check before its body is read; it then goes to dispatch_command, which
 * answers through a reply object made from the request. Other refusals are plain text with status
 * 403, 404 or 405.
 */
#include "apps/desktop/platform/linux/page_scheme.hpp"

#include <webkit2/webkit2.h>

#include <set>
#include <string>
#include <string_view>

#include "apps/desktop/lib/app_config.hpp"
#include "apps/desktop/lib/content_type.hpp"
#include "apps/desktop/lib/dispatch_command.hpp"
#include "apps/desktop/lib/origin_check.hpp"
#include "apps/desktop/platform/linux/app_shell.hpp"
#include "apps/desktop/platform/linux/embedded_assets.hpp"
#include "apps/desktop/platform/linux/page_services.hpp"
#include "apps/desktop/platform/linux/scheme_response.hpp"
#include "apps/desktop/platform/linux/webkit_command_reply.hpp"
#include "core/client/startup_trace.hpp"

namespace halvorsine::desktop {

namespace {

std::vector<std::uint8_t> text_body(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

void finish_text(WebKitURISchemeRequest* request, unsigned status, std::string_view text) {
  finish_scheme_request(request, status, "text/plain; charset=utf-8", text_body(text));
}

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value)
    return std::nullopt;
  return std::string(value);
}

std::vector<std::uint8_t> read_body(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream)
    return body;
  // A read may return fewer bytes than asked for, so the loop goes on until the count is no longer
  // positive; a 100 KiB body takes at least two reads with data.
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const gssize count = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, nullptr);
    if (count <= 0)
      break;
    body.insert(body.end(), chunk, chunk + count);
  }
  g_object_unref(stream);
  return body;
}

bool from_main_web_view(WebKitURISchemeRequest* request, AppShell& shell) {
  auto* window = shell.main_window();
  return window && webkit_uri_scheme_request_get_web_view(request) == window->page()->view;
}

// The first arrival of each command, on the launch's time line.
void trace_first_command(const std::string& name) {
  if (!client::startup_trace_enabled())
    return;
  // Kept for the life of the process; insert reports false for a name already there, so a repeated
  // command adds no step.
  static std::set<std::string> seen;
  if (seen.insert(name).second)
    client::startup_step("first command " + name);
}

void handle_command(WebKitURISchemeRequest* request, std::string_view path, AppShell& shell) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  CommandRequestFacts facts;
  facts.from_main_web_view = from_main_web_view(request, shell);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  facts.method = method ? method : "";
  facts.origin_header = header(headers, "Origin");
  facts.referer_header = header(headers, "Referer");
  facts.marker_header = header(headers, std::string(kCommandMarkerHeader).c_str());
  if (!is_own_origin_request(facts)) {
    finish_text(request, 403, "commands are only accepted from the application's own page");
    return;
  }

  CommandCall call;
  // The caller has matched the prefix, so substr cannot throw; a path that is only the prefix
  // gives an empty name.
  call.name = std::string(path.substr(kCommandPathPrefix.size()));
  const auto content_type = header(headers, "Content-Type");
  // This is a prefix match, so parameters after the type are accepted; a missing or different type
  // means JSON arguments.
  call.body_kind = content_type && content_type->rfind("application/octet-stream", 0) == 0
                       ? CommandBodyKind::raw_bytes
                       : CommandBodyKind::json_arguments;
  call.body = read_body(request);
  call.reply = std::make_shared<WebKitCommandReply>(request);
  // The call is moved into dispatch_command, so the reply and the name needed afterwards are
  // copied first.
  auto reply = call.reply;
  const std::string name = call.name;

  // Both services and context end with this function, so work that finishes later must not keep a
  // reference to them.
  PageServices services(shell, shell.main_window()->page()->generation.load());
  ShellContext context{shell.state(), services};
  if (!dispatch_command(std::move(call), context)) {
    reply->fail("unknown command " + name);
    return;
  }
  // Reached only for commands that were dispatched, so unknown names stay out of the set.
  trace_first_command(name);
}

void serve_asset(WebKitURISchemeRequest* request, std::string_view path) {
  const auto* asset = find_page_asset(path);
  if (!asset) {
    finish_text(request, 404, "not found");
    return;
  }
  if (client::startup_trace_enabled())
    client::startup_step("serving " + std::string(asset->path));
  const auto type = content_type_of(asset->path);
  const bool document = type.rfind("text/html", 0) == 0;
  finish_scheme_request_static(request, 200, type, asset->bytes, document);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<AppShell*>(data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  // The closing slash keeps a longer host out: for a host named app, app/a matches but apple/a
  // does not.
  const std::string own_prefix = std::string(kPageOrigin) + "/";
  if (uri.rfind(own_prefix, 0) != 0) {
    finish_text(request, 404, "not found");
    return;
  }
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path.rfind(kCommandPathPrefix, 0) == 0) {
    handle_command(request, path, shell);
    return;
  }
  // Tested after the command branch, because commands arrive by POST; a missing method is treated
  // as GET.
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string_view(method) != "GET") {
    finish_text(request, 405, "method not allowed");
    return;
  }
  serve_asset(request, path);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, AppShell& shell) {
  webkit_web_context_register_uri_scheme(context, std::string(kPageScheme).c_str(), on_page_request,
                                         &shell, nullptr);
}

}  // namespace halvorsine::desktop
