#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/room_list/unread_scan.hpp"
#include "sdk/rooms/receipt.hpp"
#include "sdk/rooms/room_counts.hpp"
#include "sdk/rooms/timeline_item.hpp"

namespace halvorsine::sdk::room_list {

// The unread counts the client works out itself (kept with each room by the store).
using rooms::ClientUnread;

// How many of a room's newest cached items the client-side count reads.
inline constexpr std::size_t kClientUnreadWindow = 200;

// Counts the events after the user's read position among `items` (oldest first): the newest of
// the user's own read receipts and own events. Only messages, stickers, polls and encrypted
// events of other users count, never edits or thread replies; those that the push rules make
// notify count as notifications, those they highlight as mentions. Without a read position in
// `items`, every counted event of `items` is unread.
ClientUnread count_client_unread(const std::vector<rooms::TimelineItem>& items,
                                 const std::vector<rooms::Receipt>& receipts,
                                 const push::PushRuleSet& rules, const push::PushContext& context);

// The same over events already parsed (oldest first, gaps left out). The push actions of each
// counted event are kept in `events`, so that a later look at the same events need not evaluate
// the rules again.
ClientUnread count_client_unread(std::vector<CachedEvent>& events,
                                 const std::vector<rooms::Receipt>& receipts,
                                 const push::PushRuleSet& rules, const push::PushContext& context);

// Whether an event of this type can be unread at all.
bool counts_as_unread_type(std::string_view type);

}  // namespace halvorsine::sdk::room_list
