#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_store_writer.hpp"

namespace halvorsine::sdk::sync {

// Writes one `/sync` response through `writer` (inside its transaction): left, invited,
// knocked and joined rooms with their membership, summary, state (the `state` block, then the
// state events of the timeline, or the `state_after` block when the server sent one), stripped
// state, timeline (into the event cache, a gap before a limited one), receipts, typing, room
// account data and unread counts; the global account data; and for the encryption layer the
// to-device events, device-list changes, one-time-key counts and unused fallback key types.
// The sync token is not written here.
//
// A response without a `next_batch` token fails before anything is written. Parts of an
// unexpected shape are skipped.
Expected<Unit, Error> apply_sync_response(rooms::RoomStoreWriter& writer,
                                          const nlohmann::json& response,
                                          std::string_view own_user_id);

}  // namespace halvorsine::sdk::sync
