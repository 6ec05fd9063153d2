#pragma once

// What the operations on a room read of it: its info, stored state events, power levels,
// encryption state and members. Reads of the store run on the blocking pool.

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/room_actions/power_levels.hpp"
#include "sdk/rooms/room_info.hpp"
#include "sdk/rooms/room_member.hpp"

namespace halvorsine::sdk::room_actions {

// The room's info as the store last published it. Fails when the client has no store or the
// store no longer knows the room.
Expected<rooms::RoomInfo, Error> room_info_of(const client::Client& client,
                                              const client::Room& room);

// One stored state event of the room, parsed; none when the store holds none (or holds one
// that is not JSON). Invited and knocked rooms answer from their stripped state first.
boost::asio::awaitable<Expected<std::optional<nlohmann::json>, Error>> stored_state_event(
    const client::Client& client, const client::Room& room, std::string type,
    std::string state_key);

// The power levels from the stored create and power-levels events.
boost::asio::awaitable<Expected<PowerLevels, Error>> room_power_levels(const client::Client& client,
                                                                       const client::Room& room);

// From the store; a room whose state the store cannot tell yet is asked for its
// `m.room.encryption` state on the server (an answer "not found" means not encrypted).
boost::asio::awaitable<Expected<rooms::EncryptionState, Error>> room_encryption_state(
    const client::Client& client, const client::Room& room);

// The members whose membership is join or invite, in the order the source lists them. For a
// joined room the list comes from the server (the store holds only the members sync has sent
// so far); for other rooms from the store.
boost::asio::awaitable<Expected<std::vector<rooms::RoomMember>, Error>> joined_and_invited_members(
    const client::Client& client, const client::Room& room);

// A member as its `m.room.member` event tells (the state key is the user); none for an event
// without a state key or a known membership.
std::optional<rooms::RoomMember> member_from_event(const nlohmann::json& event);

}  // namespace halvorsine::sdk::room_actions
