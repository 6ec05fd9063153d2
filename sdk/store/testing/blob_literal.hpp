#pragma once

#include <string>
#include <string_view>

namespace halvorsine::sdk::store::testing {

// The SQL literal of a blob (x'…'), for test triggers that match a row key.
inline std::string blob_literal(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "x'";
  for (const unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text + "'";
}

}  // namespace halvorsine::sdk::store::testing
