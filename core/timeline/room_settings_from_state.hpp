#pragma once

#include <string>
#include <vector>

#include "core/records/json_value.hpp"
#include "core/records/room_settings.hpp"

namespace halvorsine::timeline {

// The settings record of a room from its state events alone (each a JSON event object with
// "type", "state_key" and "content"), with the directory listing and the local aliases the
// caller found. Missing or mistyped values take the defaults of an unconfigured room. Never
// fails.
records::RoomSettings room_settings_from_state(std::string room_id,
                                               const std::vector<records::JsonValue>& events,
                                               bool published,
                                               std::vector<std::string> local_aliases);

// The content of the first event of `type` with the empty state key; an empty object when
// there is none or it has no content.
records::JsonValue state_content_of_type(const std::vector<records::JsonValue>& events,
                                         std::string_view type);

}  // namespace halvorsine::timeline
