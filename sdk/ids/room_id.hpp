#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// A Matrix room id: "!opaque:server_name", or from room version 12 on "!" and the 43-character
// URL-safe hash of the room's create event, without a server name.
class RoomId {
 public:
  const std::string& as_string() const { return text_; }

  // The server name part; none for a hash room id.
  std::optional<std::string_view> server_name() const {
    if (!colon_)
      return std::nullopt;
    return std::string_view(text_).substr(*colon_ + 1);
  }

  friend bool operator==(const RoomId& a, const RoomId& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const RoomId& a, const RoomId& b) { return a.text_ <=> b.text_; }

 private:
  friend Expected<RoomId, std::string> parse_room_id(std::string_view text);
  RoomId(std::string text, std::optional<std::size_t> colon)
      : text_(std::move(text)), colon_(colon) {}

  std::string text_;
  std::optional<std::size_t> colon_;
};

// Checks the whole text as a room id. The error is the cause, e.g. "missing leading '!'".
Expected<RoomId, std::string> parse_room_id(std::string_view text);

}  // namespace halvorsine::sdk::ids
