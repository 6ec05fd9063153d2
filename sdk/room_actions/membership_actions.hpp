#pragma once

// Changing the own membership of a known room, and reading who invited the user.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"
#include "sdk/error.hpp"
#include "sdk/expected.hpp"
#include "sdk/rooms/room_member.hpp"

namespace halvorsine::sdk::room_actions {

// Leaves the room, or rejects its invite; then leaves, as far as the store tells, the joined
// rooms that this one replaced (its predecessors), so that an upgraded room is left whole. A
// failure to leave a predecessor is logged only.
boost::asio::awaitable<Expected<Unit, Error>> leave_room(const client::Client& client,
                                                         const client::Room& room);

// Joins an invited (or left) room by its id. A joined, knocked or banned room is refused with
// the wrong-room-state error.
boost::asio::awaitable<Expected<Unit, Error>> accept_invite(const client::Client& client,
                                                            const client::Room& room);

struct InviteDetails {
  std::string inviter_id;
  // The inviter as a member of the room, when the store knows them as one.
  std::optional<rooms::RoomMember> inviter;
  // The `origin_server_ts` of the own invite event when it has one, else the time of the newest
  // cached event that has one; none when neither is known.
  std::optional<std::uint64_t> timestamp;
};

// Who invited the user to an invited room. Other rooms are refused with the wrong-room-state
// error.
boost::asio::awaitable<Expected<InviteDetails, Error>> invite_details(const client::Client& client,
                                                                      const client::Room& room);

}  // namespace halvorsine::sdk::room_actions
