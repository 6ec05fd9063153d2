#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorsine::sdk::event_cache {

// One event of a room's cached timeline: where it stands (oldest first by position), its id
// and its JSON text exactly as the server sent it.
struct CachedEvent {
  std::int64_t position = 0;
  std::string event_id;
  std::string json;
  friend bool operator==(const CachedEvent&, const CachedEvent&) = default;
};

// A run of events without a gap inside, oldest first.
struct CachedEvents {
  std::vector<CachedEvent> events;
  // Nothing older exists: the room's first event is the oldest one here (or the room has none).
  bool start_reached = false;
};

}  // namespace halvorsine::sdk::event_cache
