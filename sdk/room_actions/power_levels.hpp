#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace halvorsine::sdk::room_actions {

// The rules of a room's `m.room.power_levels`, with the defaults the Matrix protocol gives
// for keys that are missing and for a room that has no such event at all.
struct PowerLevels {
  std::map<std::string, std::int64_t, std::less<>> users;
  std::int64_t users_default = 0;
  std::map<std::string, std::int64_t, std::less<>> events;
  std::int64_t events_default = 0;
  std::int64_t state_default = 50;
  std::int64_t invite = 0;
  std::int64_t kick = 50;
  std::int64_t ban = 50;
  std::int64_t redact = 50;
  // Users whose power is unlimited: the creators, in room versions that make them privileged.
  std::set<std::string, std::less<>> privileged_creators;
};

// Reads the rules from the room's create event and power-levels event (whole events as JSON,
// none when the room has none). Room versions from 12 on make the creators (the create event's
// sender and its `additional_creators`) privileged; before that, a room without a power-levels
// event gives its creator level 100. Levels written as integer strings (old rooms) are read as
// numbers; other values of a wrong type keep the default.
PowerLevels power_levels_from_state(const std::optional<nlohmann::json>& create_event,
                                    const std::optional<nlohmann::json>& power_levels_event);

// The user's level; none for unlimited power.
std::optional<std::int64_t> user_level(const PowerLevels& levels, std::string_view user_id);

// Whether the user reaches `required`; unlimited power reaches everything.
bool reaches(const PowerLevels& levels, std::string_view user_id, std::int64_t required);

// The level needed to send a state event, respectively a message event, of a type.
std::int64_t state_event_level(const PowerLevels& levels, std::string_view type);
std::int64_t message_event_level(const PowerLevels& levels, std::string_view type);

}  // namespace halvorsine::sdk::room_actions
