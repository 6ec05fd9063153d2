#pragma once

#include <string>

#include "sdk/http/header.hpp"

namespace halvorsine::sdk::http {

// One HTTP answer, whatever its status.
struct Response {
  unsigned status = 0;
  Headers headers;
  std::string body;

  const std::string* header(std::string_view name) const { return find_header(headers, name); }
};

}  // namespace halvorsine::sdk::http
