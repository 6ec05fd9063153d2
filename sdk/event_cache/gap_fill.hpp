#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/event_cache/messages_page.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::rooms {
class RoomStore;
}

namespace halvorsine::sdk::event_cache {

// Stores what `/messages` answered for the gap at `gap_position` (its events newest first) in
// one write: the events go just below the gap, newest first, until one of them is already
// cached (the gap is then closed); the gap is replaced by one holding the page's `end` token
// below the new events, or dropped when the page reached the room's first event or the cached
// events. Blocking. Answers whether the room's start was reached.
Expected<bool, Error> store_gap_page(rooms::RoomStore& store, std::string_view room_id,
                                     std::int64_t gap_position, const MessagesPage& page);

}  // namespace halvorsine::sdk::event_cache
