#pragma once

#include <string>
#include <string_view>

#include "sdk/api/api_path.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::api {

// A homeserver's base URL, e.g. "https://matrix.example.org/" or "http://127.0.0.1:8008/".
class HomeserverUrl {
 public:
  // Scheme and host in lower case, the default port left out, the path as given ("/" at least):
  // "HTTPS://Example.org:443" gives "https://example.org/".
  const std::string& as_string() const { return text_; }

  // The URL of an endpoint: the base's path (without a trailing "/") followed by the path and
  // query of `path`.
  std::string url_for(const ApiPath& path) const;

  friend bool operator==(const HomeserverUrl&, const HomeserverUrl&) = default;

 private:
  friend Expected<HomeserverUrl, std::string> parse_homeserver_url(std::string_view text);
  HomeserverUrl() = default;

  std::string text_;
  std::string prefix_;  // `text_` without the trailing '/'
};

// Accepts an absolute http or https URL with a host, and without user information, query or
// fragment. The error says why not.
Expected<HomeserverUrl, std::string> parse_homeserver_url(std::string_view text);

}  // namespace halvorsine::sdk::api
