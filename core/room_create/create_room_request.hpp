#pragma once

// The room-creation request that the page's options ask for: the preset, encryption, join
// rule, parent link, creation content, voice-room state and power levels the core adds by its
// own rules. Building it sends nothing.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core/records/create_room_options.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/room_actions/create_room_request.hpp"

namespace halvorsine::room_create {

// The content of the `m.room.encryption` event that private rooms and direct chats start with:
// Megolm, keys rotated weekly or after 100 messages.
nlohmann::json megolm_encryption_content();

// The power-level override of a voice room: who may change the room and who may join its call
// (everybody); ringing others (`m.call.invite`) is limited only in public rooms.
nlohmann::json voice_room_power_levels(bool is_public);

// The request for the options. `own_server` is the server part of the user's id, the one via
// server of the parent link; none leaves the link without via servers. Every id is checked
// here: one that does not parse fails with `invalidId` and nothing is built.
Expected<sdk::room_actions::CreateRoomRequest, rpc::CoreError> build_create_room_request(
    const records::CreateRoomOptions& options, const std::optional<std::string>& own_server);

}  // namespace halvorsine::room_create
