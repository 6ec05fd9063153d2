#include "sdk/http/header.hpp"

#include <algorithm>

namespace halvorsine::sdk::http {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower(x) == lower(y); });
}

const std::string* find_header(const Headers& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (same_header_name(header.name, name))
      return &header.value;
  }
  return nullptr;
}

}  // namespace halvorsine::sdk::http
