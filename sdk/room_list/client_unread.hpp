#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sdk/push/push_context.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/rooms/receipt.hpp"
#include "sdk/rooms/timeline_item.hpp"

namespace halvorsine::sdk::room_list {

// The unread counts the client works out itself, for rooms whose server counts lag behind or
// cannot be had (encrypted rooms).
struct ClientUnread {
  std::uint64_t messages = 0;
  std::uint64_t notifications = 0;
  std::uint64_t mentions = 0;
  // The event of the user's newest read receipt (public or private, unthreaded or main) is
  // among the cached events the count looked at.
  bool has_read_receipt = false;
  friend bool operator==(const ClientUnread&, const ClientUnread&) = default;
};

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

// Whether an event of this type can be unread at all.
bool counts_as_unread_type(std::string_view type);

}  // namespace halvorsine::sdk::room_list
