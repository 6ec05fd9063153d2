#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/records/room_filter.hpp"
#include "sdk/room_list/room_filters.hpp"
#include "sdk/spaces/space_service.hpp"

namespace halvorsine::room_list {

// The filter a room list installs for `filter`: always the rooms that are not left, not
// superseded and not joined spaces; then the kind's test; then, with a space id, the space's
// children as the space service lists them now (an unknown space has none); then, with a query
// that is not blank, the name match. `spaces` is asked only when a space id is given. Never
// fails.
sdk::room_list::RoomListFilter room_list_filter_for(const records::RoomFilter& filter,
                                                    const sdk::spaces::SpaceService* spaces);

}  // namespace halvorsine::room_list
