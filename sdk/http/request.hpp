#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "sdk/http/body_source.hpp"
#include "sdk/http/header.hpp"

namespace halvorsine::sdk::http {

enum class Method { get, post, put, delete_ };

std::string_view method_name(Method method);

// One HTTP request. An access token goes into the `Authorization` header and nowhere else.
struct Request {
  Method method = Method::get;
  std::string url;  // absolute: "https://host[:port]/path?query"; plain "http" only when written
  Headers headers;
  std::string body;
  // A body written as it is made, in place of `body` (which is then ignored).
  std::shared_ptr<BodySource> body_source;
  // How long one exchange (connect, TLS, send, answer) may take; the client's default if empty.
  std::optional<std::chrono::milliseconds> timeout;
};

// Prints the method and the path only: headers, query and body may carry secrets.
std::ostream& operator<<(std::ostream& out, const Request& request);

}  // namespace halvorsine::sdk::http
