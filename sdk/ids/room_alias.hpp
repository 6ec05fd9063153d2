#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// A room alias, "#localpart:server_name".
class RoomAlias {
 public:
  const std::string& as_string() const { return text_; }
  std::string_view localpart() const { return std::string_view(text_).substr(1, colon_ - 1); }
  std::string_view server_name() const { return std::string_view(text_).substr(colon_ + 1); }

  friend bool operator==(const RoomAlias& a, const RoomAlias& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const RoomAlias& a, const RoomAlias& b) { return a.text_ <=> b.text_; }

 private:
  friend Expected<RoomAlias, std::string> parse_room_alias(std::string_view text);
  RoomAlias(std::string text, std::size_t colon) : text_(std::move(text)), colon_(colon) {}

  std::string text_;
  std::size_t colon_;
};

// Checks the whole text as a room alias. The localpart may hold any text but ':', white space
// and control characters. The error is the cause, e.g. "missing leading '#'".
Expected<RoomAlias, std::string> parse_room_alias(std::string_view text);

}  // namespace halvorsine::sdk::ids
