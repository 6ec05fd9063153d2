#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/timeline_item.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// The table `room_timeline`: each room's cached events and gaps by position (see
// `TimelineItem`), found by the row keys of the room and the event id. An event id is cached
// at most once per room. The event id and the payload are sealed in each row.
Expected<bool, Error> has_cached_event(store::StoreTransaction& tx, std::string_view room_id,
                                       std::string_view event_id);

// Replaces the JSON of a cached event (the encryption layer puts the decrypted event in place of
// the encrypted one). Answers whether the room caches that event.
Expected<bool, Error> replace_cached_event(store::StoreTransaction& tx, std::string_view room_id,
                                           std::string_view event_id, std::string_view payload);

// The position of the room's newest item; none for a room without cached items.
Expected<std::optional<std::int64_t>, Error> newest_position(store::StoreTransaction& tx,
                                                             std::string_view room_id);

Expected<Unit, Error> insert_timeline_item(store::StoreTransaction& tx, std::string_view room_id,
                                           const TimelineItem& item);

// Removes the gap at `position`, if one is there.
Expected<Unit, Error> remove_gap(store::StoreTransaction& tx, std::string_view room_id,
                                 std::int64_t position);

// The newest `count` items, oldest first.
// How many items (events and gaps) the room caches.
Expected<std::size_t, Error> cached_item_count(store::StoreTransaction& tx,
                                               std::string_view room_id);

Expected<std::vector<TimelineItem>, Error> newest_items(store::StoreTransaction& tx,
                                                        std::string_view room_id,
                                                        std::size_t count);

// The `count` items just before `position` (not including it), oldest first.
Expected<std::vector<TimelineItem>, Error> items_before(store::StoreTransaction& tx,
                                                        std::string_view room_id,
                                                        std::int64_t position, std::size_t count);

}  // namespace halvorsine::sdk::rooms
