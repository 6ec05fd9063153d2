#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/expected.hpp"

namespace halvorsine::sdk::ids {

// A Matrix event id: "$opaque:server_name" in room versions 1 and 2, "$" and the event's
// 43-character reference hash from version 3 on (standard Base64 in version 3, URL-safe after).
class EventId {
 public:
  const std::string& as_string() const { return text_; }

  // The server name part; none for a hash event id.
  std::optional<std::string_view> server_name() const {
    if (!colon_)
      return std::nullopt;
    return std::string_view(text_).substr(*colon_ + 1);
  }

  friend bool operator==(const EventId& a, const EventId& b) { return a.text_ == b.text_; }
  friend auto operator<=>(const EventId& a, const EventId& b) { return a.text_ <=> b.text_; }

 private:
  friend Expected<EventId, std::string> parse_event_id(std::string_view text);
  EventId(std::string text, std::optional<std::size_t> colon)
      : text_(std::move(text)), colon_(colon) {}

  std::string text_;
  std::optional<std::size_t> colon_;
};

// Checks the whole text as an event id. The error is the cause, e.g. "missing leading '$'".
Expected<EventId, std::string> parse_event_id(std::string_view text);

}  // namespace halvorsine::sdk::ids
