/*
 * Answers custom-scheme requests from memory. Both public functions wrap the body in a GBytes and
 * differ only in who owns the memory: one keeps a moved vector alive until WebKit has read it, the
 * other points at data that is never freed. The shared helper then builds the stream, status and
 * headers and finishes the request.
 */
#include "apps/desktop/platform/linux/scheme_response.hpp"

#include <webkit2/webkit2.h>

#include <string>

namespace halvorsine::desktop {

namespace {

// Finishes the request with the body in `bytes` (one reference taken over).
void finish_with_bytes(WebKitURISchemeRequest* request, unsigned status,
                       std::string_view content_type, GBytes* bytes,
                       bool frame_only_by_own_origin) {
  // The size is read before the reference is given up; the stream holds its own from here on.
  const auto size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  // A string_view need not end in a null byte, which the C calls below require.
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // Setting the headers replaces them all, the content type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  if (frame_only_by_own_origin) {
    // A page of another origin must not embed the application's documents: a frame of the
    // application's origin may send commands.
    soup_message_headers_append(headers, "X-Frame-Options", "SAMEORIGIN");
    soup_message_headers_append(headers, "Content-Security-Policy", "frame-ancestors 'self'");
  }
  // The response takes over the headers, so they are not freed here.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, unsigned status,
                           std::string_view content_type, std::vector<std::uint8_t> body,
                           bool frame_only_by_own_origin) {
  // The vector moves to the heap because WebKit may read the body after this function returns. The
  // GBytes deletes it when its last reference goes.
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
  finish_with_bytes(request, status, content_type, bytes, frame_only_by_own_origin);
}

void finish_scheme_request_static(WebKitURISchemeRequest* request, unsigned status,
                                  std::string_view content_type, std::string_view body,
                                  bool frame_only_by_own_origin) {
  // No free function is attached, so `body` must point at memory that stays valid and unchanged.
  finish_with_bytes(request, status, content_type, g_bytes_new_static(body.data(), body.size()),
                    frame_only_by_own_origin);
}

}  // namespace halvorsine::desktop
