#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records/timeline_entry.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::timeline {

// The interface's record of one timeline item. `own_user_id` (the timeline's) decides which
// reactions and poll votes are one's own. Never fails.
records::TimelineEntry timeline_entry_from_item(const sdk::timeline::TimelineItem& item,
                                                const std::optional<std::string>& own_user_id);

// The preview of the event a reply answers, by the state of its details.
records::ReplyPreview reply_preview(const sdk::timeline::ReplyDetails& details);

// The event id of a readable message event (a message, a sticker, an encrypted event or a poll
// start, not redacted; a thread reply only when `thread_replies_count`); none otherwise.
std::optional<std::string> raw_event_summary(std::string_view raw_event, bool thread_replies_count);

}  // namespace halvorsine::timeline
