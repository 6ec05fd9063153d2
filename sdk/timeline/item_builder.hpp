#pragma once

#include <vector>

#include "sdk/timeline/item_sources.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// The items of a timeline, oldest first: the timeline start (once reached), a date divider
// before the first event of each day, the selected remote events with their edits, reactions,
// redactions, replies, thread summaries, poll results and read receipts applied, the read
// marker after the last read event (while newer events follow), then the local echoes that
// have not come back from the server yet.
std::vector<TimelineItem> build_items(const ItemSources& sources, const ItemSelection& selection);

}  // namespace halvorsine::sdk::timeline
