/*
 * Inverts the `m.direct` map from user to rooms into one from room to users, dropping malformed
 * parts without an error.
 */
#include "sdk/rooms/direct_targets.hpp"

#include <nlohmann/json.hpp>

namespace halvorsine::sdk::rooms {

DirectTargets direct_targets_from_event(std::string_view event_json) {
  DirectTargets targets;
  const auto event = nlohmann::json::parse(event_json, nullptr, false);
  if (!event.is_object())
    return targets;
  const auto content = event.find("content");
  if (content == event.end() || !content->is_object())
    return targets;
  // nlohmann's object keeps its keys sorted, so each room's users come in id order.
  for (const auto& [user_id, rooms] : content->items()) {
    if (!rooms.is_array())
      continue;
    for (const auto& room : rooms) {
      if (!room.is_string())
        continue;
      auto& users = targets[room.get<std::string>()];
      // Comparing with the last user is enough to drop a room listed twice, since one user's rooms
      // are handled together: "@a" with ["!r", "!r"] adds "@a" once.
      if (users.empty() || users.back() != user_id)
        users.push_back(user_id);
    }
  }
  return targets;
}

}  // namespace halvorsine::sdk::rooms
