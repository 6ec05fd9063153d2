#pragma once

#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorsine::test_homeserver {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  unsigned status = 0;
  std::string body;
  HttpHeaders headers;  // in the order received

  // The first header of that name (compared without case); none without one.
  std::optional<std::string> header(std::string_view name) const;
  // Every header of that name, in order.
  std::vector<std::string> header_values(std::string_view name) const;

  // The body parsed as JSON; null for an empty body. Throws nlohmann::json::parse_error when the
  // body is not JSON. Parses anew on each call and returns a value: keep it in a local before
  // iterating over a part of it.
  nlohmann::json json() const;
};

struct RawRequest {
  std::string method;                    // "GET", "POST", "PUT", "DELETE", ...
  std::string target;                    // path and query, already percent-encoded
  std::string access_token;              // sent as a bearer token when not empty
  std::optional<std::string> json_body;  // sent with Content-Type application/json when set
  // Sent with Content-Type application/x-www-form-urlencoded when set (and no JSON body is).
  std::optional<std::string> form_body;
  HttpHeaders headers;  // further request headers
};

// Sends one request over a fresh plain TCP connection and waits for the whole answer, at most
// `timeout`. Throws std::runtime_error on a transport failure or time-out; any HTTP status is
// returned, not thrown.
HttpResponse send_raw_request(const std::string& host, unsigned short port,
                              const RawRequest& request,
                              std::chrono::seconds timeout = std::chrono::seconds(90));

}  // namespace halvorsine::test_homeserver
