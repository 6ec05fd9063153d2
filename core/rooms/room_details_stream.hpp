#pragma once

#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <string>

#include "core/client/client_state.hpp"
#include "core/records/room_details.hpp"

namespace halvorsine::rooms {

// Sends the room's details at once and again after every stored change of the room (its info,
// state or account data), until the room store closes or the task is cancelled. A room that
// cannot be found is logged ("room details stream failed: …") and sends nothing. Holds the
// client only while it builds a record.
boost::asio::awaitable<void> room_details_stream(std::weak_ptr<client::ClientState> state,
                                                 std::string room_id,
                                                 std::function<void(records::RoomDetails)> send);

}  // namespace halvorsine::rooms
