#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::http {

// Scheme, host and port: what keeps connections apart and what a redirect may not leave.
struct Origin {
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case; an IPv6 address without its brackets
  std::uint16_t port = 0;

  bool uses_tls() const { return scheme == "https"; }
  bool host_is_ipv6() const { return host.find(':') != std::string::npos; }

  // "host[:port]" as the Host header wants it: brackets around IPv6, no default port.
  std::string authority() const;
  // "https://host:port", for descriptions.
  std::string to_string() const;

  friend bool operator==(const Origin&, const Origin&) = default;
  friend auto operator<=>(const Origin&, const Origin&) = default;
};

// An absolute http(s) URL taken apart for sending.
struct RequestUrl {
  Origin origin;
  std::string target;  // the path and query as written, percent-encoded; "/" at least
};

// Accepts only absolute "http" and "https" URLs with a host and without user information; the
// path is kept as written (no dot segments are resolved), the fragment is dropped.
Expected<RequestUrl, std::string> parse_request_url(std::string_view url);

// The URL that a redirect's Location (absolute or relative) points to, seen from `base`.
Expected<RequestUrl, std::string> resolve_location(const RequestUrl& base,
                                                   std::string_view location);

// The path of a URL or target without query or fragment: what logs may show.
std::string_view path_for_log(std::string_view url);

}  // namespace halvorsine::sdk::http
