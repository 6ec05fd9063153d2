#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace halvorsine::sdk::timeline {

// Decides for one event whether it becomes an item of a timeline. Called for every loaded
// event on the timeline's own tasks: it must be a plain function of the event.
using EventFilter = std::function<bool(const nlohmann::json& event)>;

// What a timeline shows unless told otherwise: every state event; messages of the known
// message types except edits; stickers; the unstable poll starts; encrypted events; and
// redacted message-like events. Relations that fold into other items (edits, reactions,
// redactions, poll votes and ends) and everything else are hidden.
bool default_event_filter(const nlohmann::json& event);

}  // namespace halvorsine::sdk::timeline
