/*
 * Normalises a base URL once at parsing, so that endpoint URLs are later built by plain
 * concatenation.
 */
#include "sdk/api/homeserver_url.hpp"

#include "sdk/http/request_url.hpp"

namespace halvorsine::sdk::api {

std::string HomeserverUrl::url_for(const ApiPath& path) const {
  return prefix_ + path.target();
}

Expected<HomeserverUrl, std::string> parse_homeserver_url(std::string_view text) {
  if (text.find_first_of("?#") != std::string_view::npos) {
    return unexpected(std::string("a homeserver URL has no query or fragment"));
  }
  auto parsed = http::parse_request_url(text);
  if (!parsed)
    return unexpected(std::move(parsed.error()));
  HomeserverUrl url;
  url.text_ = parsed->origin.scheme + "://" + parsed->origin.authority() + parsed->target;
  url.prefix_ = url.text_;
  while (url.prefix_.ends_with('/'))
    url.prefix_.pop_back();
  return url;
}

}  // namespace halvorsine::sdk::api
