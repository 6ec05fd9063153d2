/*
 * Holds the parts a timeline is built from, taken by value and moved into place, and derives the
 * thread root from the stored focus.
 */
#include "core/timeline/room_timeline.hpp"

#include <variant>

namespace halvorsine::timeline {

RoomTimeline::RoomTimeline(std::shared_ptr<client::ClientState> state, std::string room_id,
                           records::TimelineKind focus,
                           std::shared_ptr<sdk::timeline::Timeline> timeline,
                           std::optional<std::string> own_user_id)
    : state_(std::move(state)),
      room_id_(std::move(room_id)),
      focus_(std::move(focus)),
      timeline_(std::move(timeline)),
      own_user_id_(std::move(own_user_id)) {}

std::optional<std::string> RoomTimeline::thread_root() const {
  // `get_if` gives null for any other focus, including the main one of a default-built object.
  if (const auto* thread = std::get_if<records::TimelineKind::Thread>(&focus_.value))
    return thread->root_event_id;
  return std::nullopt;
}

}  // namespace halvorsine::timeline
