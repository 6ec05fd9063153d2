#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/records/room_details.hpp"
#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"

namespace halvorsine::rooms {

// The room's details, built afresh: power levels first, then the encryption state, then what the
// store holds of the room. Never fails: a part that cannot be read takes its empty value (no
// power levels: no own level and no permissions; no encryption state: not encrypted).
boost::asio::awaitable<records::RoomDetails> build_room_details(
    std::shared_ptr<sdk::client::Client> client, sdk::client::Room room);

}  // namespace halvorsine::rooms
