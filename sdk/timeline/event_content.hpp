#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// The content of a remote event as a timeline shows it. For a message with an edit, the edit's
// `m.new_content` stands in for the content. A poll start takes the `poll` results given.
EventContent content_of_event(const nlohmann::json& event, const nlohmann::json* latest_edit,
                              const std::optional<PollResults>& poll);
// The same for an event (and an edit) held as shared documents: the content the result keeps
// is shared with them rather than copied.
EventContent content_of_event(const SharedJson& event, const SharedJson& latest_edit,
                              const std::optional<PollResults>& poll);

// The content of an event the user is sending (a local echo): its type and content only.
EventContent content_of_outgoing(std::string_view event_type, const nlohmann::json& content);

}  // namespace halvorsine::sdk::timeline
