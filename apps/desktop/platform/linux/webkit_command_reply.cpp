/*
 * Turns the outcome of a command into one HTTP-style response, which is sent from the main thread
 * whichever thread answers, the first answer winning.
 */
#include "apps/desktop/platform/linux/webkit_command_reply.hpp"

#include <webkit2/webkit2.h>

#include "apps/desktop/platform/linux/main_thread.hpp"
#include "apps/desktop/platform/linux/scheme_response.hpp"

namespace halvorsine::desktop {

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

WebKitCommandReply::WebKitCommandReply(WebKitURISchemeRequest* request)
    : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}

WebKitCommandReply::~WebKitCommandReply() {
  // Copied out because the lambda may run after this object is gone; it also takes over the
  // reference from the constructor.
  auto* request = request_;
  const bool answered = answered_.load();
  run_on_main_thread([request, answered] {
    // A reply dropped unanswered still ends with a 500, so the page is not left waiting.
    if (!answered) {
      finish_scheme_request(request, 500, "text/plain; charset=utf-8",
                            bytes_of("the command ended without an answer"));
    }
    g_object_unref(request);
  });
}

void WebKitCommandReply::answer_json(std::string json_text) {
  finish(200, "application/json", bytes_of(json_text));
}

void WebKitCommandReply::answer_bytes(std::vector<std::uint8_t> bytes) {
  finish(200, "application/octet-stream", std::move(bytes));
}

void WebKitCommandReply::fail(std::string error_text) {
  finish(400, "text/plain; charset=utf-8", bytes_of(error_text));
}

void WebKitCommandReply::finish(unsigned status, const char* content_type,
                                std::vector<std::uint8_t> body) {
  // The exchange lets one caller through when two threads answer at once; later answers are
  // dropped.
  if (answered_.exchange(true))
    return;
  // A reference of its own keeps the request alive until this lambda has run.
  auto* request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request_));
  run_on_main_thread([request, status, content_type, body = std::move(body)]() mutable {
    finish_scheme_request(request, status, content_type, std::move(body));
    g_object_unref(request);
  });
}

}  // namespace halvorsine::desktop
