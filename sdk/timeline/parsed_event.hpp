#pragma once

#include <string>
#include <vector>

#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// A remote event with its JSON text as received and that text parsed once.
struct ParsedEvent {
  std::string event_id;
  SharedText text;
  SharedJson json;
};

// Parses the text; none when it is not a JSON object with an event id.
std::optional<ParsedEvent> parse_event(std::string text);

}  // namespace halvorsine::sdk::timeline
