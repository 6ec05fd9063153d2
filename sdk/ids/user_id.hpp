#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// A Matrix user id, "@localpart:server_name".
class UserId {
 public:
  const std::string& as_string() const { return text_; }
  std::string_view localpart() const { return std::string_view(text_).substr(1, colon_ - 1); }
  std::string_view server_name() const { return std::string_view(text_).substr(colon_ + 1); }

  friend bool operator==(const UserId& a, const UserId& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const UserId& a, const UserId& b) { return a.text_ <=> b.text_; }

 private:
  friend Expected<UserId, std::string> parse_user_id(std::string_view text);
  UserId(std::string text, std::size_t colon) : text_(std::move(text)), colon_(colon) {}

  std::string text_;
  std::size_t colon_;
};

// Checks the whole text as a user id, without trimming or case changes. The localpart may use
// every printable ASCII character but ':', as user ids created under older rules do. The error
// is the cause, e.g. "missing leading '@'".
Expected<UserId, std::string> parse_user_id(std::string_view text);

}  // namespace halvorsine::sdk::ids
