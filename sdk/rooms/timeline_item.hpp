#pragma once

#include <cstdint>
#include <string>

namespace halvorsine::sdk::rooms {

// One item of a room's cached timeline: an event, or a gap where the server left events out.
//
// Items are ordered by `position`, oldest first. Sync appends after the newest item, leaving
// `kTimelineStride` between neighbours, so that events fetched later for a gap (newest first,
// at the gap's position minus 1, 2, ...) and events older than the first item (below it) fit in
// without moving anything.
struct TimelineItem {
  enum class Kind { event, gap };

  std::int64_t position = 0;
  Kind kind = Kind::event;
  std::string event_id;  // events only
  // An event: its JSON text as the server sent it. A gap: the `prev_batch` token from which
  // the missing events before this position can be fetched (`/messages`, backwards).
  std::string payload;

  bool is_gap() const { return kind == Kind::gap; }
  friend bool operator==(const TimelineItem&, const TimelineItem&) = default;
};

inline constexpr std::int64_t kTimelineStride = 1 << 16;

}  // namespace halvorsine::sdk::rooms
