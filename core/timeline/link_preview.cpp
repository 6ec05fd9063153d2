/*
 * Asks the homeserver about a link and turns the Open Graph keys of its answer into a preview
 * record. fetch_url_preview makes the request and sorts the outcome into a preview, no preview or
 * an error, while url_preview_from_answer does the reading without network access. Missing and
 * mistyped properties are treated alike, as absent.
 */
#include "core/timeline/link_preview.hpp"

#include <nlohmann/json.hpp>

#include "core/client/client_state.hpp"
#include "core/rpc/error_conversion.hpp"
#include "core/timeline/json_readers.hpp"
#include "sdk/api/api_path.hpp"
#include "sdk/api/unstable_fallback.hpp"

namespace halvorsine::timeline {
namespace {

using records::JsonValue;

// An Open Graph property: a top-level key whose name holds ':', which JSON Pointer reads as is.
const JsonValue* property(const JsonValue& answer, const char* name) {
  // An answer that is an array or a plain value has no properties, so it ends as no preview, not
  // as an error.
  if (!answer.is_object())
    return nullptr;
  const auto found = answer.find(name);
  return found == answer.end() ? nullptr : &*found;
}

std::optional<std::string> string_property(const JsonValue& answer, const char* name) {
  const JsonValue* value = property(answer, name);
  if (!value || !value->is_string())
    return std::nullopt;
  return value->get<std::string>();
}

// A 2xx answer with no body: the server had nothing to say about the page. A body that is
// not JSON stays an error.
bool is_empty_answer(const sdk::Error& error) {
  const auto* other = std::get_if<sdk::OtherErrorResponse>(&error.kind());
  // Whitespace counts as no body: status 200 with "" or "\n" is empty, 200 with "<html>" is not.
  return other && other->status >= 200 && other->status < 300 &&
         other->body.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

std::optional<records::UrlPreview> url_preview_from_answer(const std::string& url,
                                                           const JsonValue& answer) {
  records::UrlPreview preview;
  preview.url = url;
  preview.title = string_property(answer, "og:title");
  preview.description = string_property(answer, "og:description");
  preview.site_name = string_property(answer, "og:site_name");
  // The prefix test is case-sensitive, and an image that fails it leaves image_url unset for the
  // check below.
  if (auto image = string_property(answer, "og:image"); image && image->starts_with("mxc://"))
    preview.image_url = std::move(image);
  preview.image_width = json_value_as_u64(property(answer, "og:image:width"));
  preview.image_height = json_value_as_u64(property(answer, "og:image:height"));
  if (!preview.title && !preview.description && !preview.image_url)
    return std::nullopt;
  return preview;
}

boost::asio::awaitable<Expected<std::optional<records::UrlPreview>, rpc::CoreError>>
fetch_url_preview(const client::ClientState& state, const std::string& url) {
  auto stable = sdk::api::ApiPath("/_matrix/client/v1/media/preview_url").query("url", url);
  auto unstable = sdk::api::ApiPath("/_matrix/client/unstable/org.matrix.msc3916/media/preview_url")
                      .query("url", url);
  // Both paths carry the same url query, so the page asked about does not depend on which one
  // answers.
  auto answer = co_await sdk::api::get_with_unstable_fallback(
      state.client->api(), std::move(stable), std::move(unstable));
  if (!answer) {
    // This has to come before the conversion, or a page with nothing to show would be reported as
    // a failure.
    if (is_empty_answer(answer.error()))
      co_return std::optional<records::UrlPreview>();
    co_return unexpected(rpc::core_error_from_http(answer.error()));
  }
  co_return url_preview_from_answer(url, *answer);
}

}  // namespace halvorsine::timeline
