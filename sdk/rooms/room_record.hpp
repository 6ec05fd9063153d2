#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/membership.hpp"
#include "sdk/rooms/room_info.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// One row of the table `rooms`: what sync tells of a room besides its events. The row is found
// by the room id's row key; everything below is sealed together in it.
struct RoomRecord {
  std::string room_id;
  Membership membership = Membership::join;
  std::optional<std::uint64_t> joined_member_count;
  std::optional<std::uint64_t> invited_member_count;
  UnreadCounts unread;
  std::optional<std::uint64_t> latest_event_ts;
  std::vector<std::string> heroes;  // user ids
  std::optional<std::string> latest_event_id;
  std::map<std::string, UnreadCounts> thread_unread;
};

// Records by room id: every row of the table, as the room store keeps them in memory.
using RoomRecords = std::map<std::string, RoomRecord, std::less<>>;

Expected<std::optional<RoomRecord>, Error> get_room_record(store::StoreTransaction& tx,
                                                           std::string_view room_id);

Expected<Unit, Error> put_room_record(store::StoreTransaction& tx, const RoomRecord& record);

// Every room's record, in room id order.
Expected<std::vector<RoomRecord>, Error> room_records(store::StoreTransaction& tx);

// Every room's id, in id order.
Expected<std::vector<std::string>, Error> room_ids(store::StoreTransaction& tx);

}  // namespace halvorsine::sdk::rooms
