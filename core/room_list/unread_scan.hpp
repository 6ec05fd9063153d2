#pragma once

#include <string>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/push/push_rules.hpp"
#include "sdk/room_list/unread_scan.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_list {

// The scan itself lives with the store's counting, which runs it when events are stored; the
// core runs it again only to list a room's unread mentions.
using sdk::room_list::CachedEvent;
using sdk::room_list::CollectedMention;
using sdk::room_list::event_origin_server_ts;
using sdk::room_list::kScanBudget;
using sdk::room_list::kScanView;
using sdk::room_list::unread_scan;
using sdk::room_list::UnreadScanInput;
using sdk::room_list::UnreadScanResult;

// Reads the scan's input for one room from the store (blocking). Events whose JSON does not
// parse are left out.
Expected<UnreadScanInput, sdk::Error> load_unread_scan_input(sdk::rooms::RoomStore& store,
                                                             const sdk::rooms::RoomInfo& room,
                                                             const std::string& own_user_id);

}  // namespace halvorsine::room_list
