#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvorsine::sdk::http {

struct Header {
  std::string name;
  std::string value;

  friend bool operator==(const Header&, const Header&) = default;
};

using Headers = std::vector<Header>;

// Header names compare without regard to case.
bool same_header_name(std::string_view a, std::string_view b);

// The value of the first header of that name (compared without regard to case), or null.
const std::string* find_header(const Headers& headers, std::string_view name);

}  // namespace halvorsine::sdk::http
