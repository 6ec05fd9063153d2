#pragma once

#include <optional>
#include <vector>

#include "sdk/observable/vector_editor.hpp"
#include "sdk/timeline/item_layout.hpp"
#include "sdk/timeline/item_sources.hpp"
#include "sdk/timeline/timeline_item.hpp"

namespace halvorsine::sdk::timeline {

// The items of a timeline, oldest first: the timeline start (once reached), a date divider
// before the first event of each day, the selected remote events with their edits, reactions,
// redactions, replies, thread summaries, poll results and read receipts applied, the read
// marker after the last read event (while newer events follow), then the local echoes that
// have not come back from the server yet.
std::vector<TimelineItem> build_items(const ItemSources& sources, const ItemSelection& selection);

struct BuiltItems {
  std::vector<TimelineItem> items;
  // Where the items went, to take later changes by; none while local echoes are shown.
  std::optional<ItemLayout> layout;
};
// `build_items`, with the layout of what it built.
BuiltItems build_items_with_layout(const ItemSources& sources, const ItemSelection& selection);

// What changed in a timeline's sources since its items were built.
struct ItemChanges {
  bool appended = false;  // events were added after those the items were built from
  // This many events were put before those the items were built from (and the timeline's
  // start may have been reached); taken alone, never with `appended`.
  std::optional<std::size_t> prepended = std::nullopt;
  bool receipts = false;    // the room's read receipts
  bool fully_read = false;  // the event the user has read up to
};

// Brings the editor's items, built with `layout`, up to `sources` by changing only what the
// changes touch: the new events' items (with their date dividers) at the end or in front, the
// items of the events they edit, react to, redact, vote on, answer or reply to, the items whose
// read receipts changed, the read marker; `layout` follows. The resulting items are those
// `build_items` makes. Answers false, having changed nothing, when an item would appear or go
// away, when events went in front and behind at once, or with local echoes. The caller then
// builds every item.
bool take_item_changes(VectorEditor<TimelineItem>& editor, const ItemSources& sources,
                       const ItemSelection& selection, const ItemChanges& changes,
                       ItemLayout& layout);

}  // namespace halvorsine::sdk::timeline
