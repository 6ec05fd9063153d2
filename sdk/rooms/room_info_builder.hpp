#pragma once

#include <vector>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/direct_targets.hpp"
#include "sdk/rooms/room_info.hpp"
#include "sdk/rooms/room_member.hpp"
#include "sdk/rooms/room_record.hpp"
#include "sdk/store/store_transaction.hpp"

namespace halvorsine::sdk::rooms {

// Computes a room's `RoomInfo` from its record, its state (the stripped state first for an
// invite or a knock, then the full state), its room account data and the direct targets.
// State events of an unexpected shape count as absent.
Expected<RoomInfo, Error> build_room_info(store::StoreTransaction& tx, const RoomRecord& record,
                                          const DirectTargets& direct_targets);

// `info` with the values that come from the room's record taken from `record`.
RoomInfo with_record(RoomInfo info, const RoomRecord& record);

// The room's members from its `m.room.member` state events, in user id order: from the full
// state, or for an invite or a knock without full state, from the stripped state.
Expected<std::vector<RoomMember>, Error> read_members(store::StoreTransaction& tx,
                                                      const RoomRecord& record);

}  // namespace halvorsine::sdk::rooms
