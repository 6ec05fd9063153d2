#pragma once

#include <optional>
#include <string>

#include "core/records/entry_content.hpp"
#include "core/records/json_value.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::timeline {

// What the interface shows of an event's content. `event` is the event's JSON (the latest
// edit's for an edited message; none for local echoes and replied-to events): it supplies what
// the typed content does not carry (the edited HTML, location descriptions, who redacted,
// membership reasons, state contents, media flags). `own_user_id` decides a poll's own votes.
// Never fails: what cannot be shown is `other`.
records::EntryContent entry_content_from_event(const sdk::timeline::EventContent& content,
                                               const std::optional<std::string>& own_user_id,
                                               const records::JsonValue* event);

// One line of text for thread summaries and reply previews: the first line of a message's
// body, a media caption or file name, a poll's question, a location's body; else empty.
std::string content_summary(const sdk::timeline::EventContent& content);

}  // namespace halvorsine::timeline
