#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"
#include "sdk/room_list/room_list_service.hpp"
#include "sdk/rooms/room_store.hpp"
#include "sdk/spaces/space_service.hpp"

namespace halvorsine::room_list {

// The account's room store; `sdk` when the client has none (no store, or closed).
Expected<std::shared_ptr<sdk::rooms::RoomStore>, rpc::CoreError> client_room_store(
    const client::ClientState& state);

// The client's one room-list service and one space service, each made on first use over the
// account's room store and kept for the client's life. Two first uses at once may each build
// one; the one stored first is the one both get.
boost::asio::awaitable<Expected<std::shared_ptr<sdk::room_list::RoomListService>, rpc::CoreError>>
room_list_service(std::shared_ptr<client::ClientState> state);
boost::asio::awaitable<Expected<std::shared_ptr<sdk::spaces::SpaceService>, rpc::CoreError>>
space_service(std::shared_ptr<client::ClientState> state);

}  // namespace halvorsine::room_list
