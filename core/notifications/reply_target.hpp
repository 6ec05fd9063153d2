#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace halvorsine::notifications {

// The event a message's `content` replies to: `m.relates_to.m.in_reply_to.event_id` when it is
// a valid event id, none otherwise and for a thread message whose reply reference is only a
// fallback (`is_falling_back` true).
std::optional<std::string> reply_target_event_id(const nlohmann::json& content);

}  // namespace halvorsine::notifications
