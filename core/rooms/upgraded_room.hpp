#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::sdk::client {
class Client;
}

namespace halvorsine::rooms {

// Follows the stored tombstone of a room the client knows: joins the room that replaced it,
// through the server of the user who sent the tombstone (no via server when the sender is not
// a user id), and answers the joined room's id. A room without a tombstone naming its
// replacement is `invalidId` "the room wasn't upgraded"; nothing is joined then.
boost::asio::awaitable<Expected<std::string, rpc::CoreError>> join_upgraded_room(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

}  // namespace halvorsine::rooms
