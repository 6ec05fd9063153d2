#pragma once

// Listing a room in the server's public directory, and turning on its end-to-end encryption
// (there is no way back).

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <string>

#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"

namespace halvorsine::room_admin {

// "public" when published, "private" otherwise; the own membership is not checked first.
boost::asio::awaitable<rooms::CoreResult> set_published(std::shared_ptr<sdk::client::Client> client,
                                                        std::string room_id, bool published);

// Nothing is sent for a room already known as encrypted. Otherwise sends the Megolm
// `m.room.encryption` event and waits (at most 3 seconds) until sync shows the room encrypted;
// the wait running out is no failure.
boost::asio::awaitable<rooms::CoreResult> enable_encryption(
    std::shared_ptr<sdk::client::Client> client, std::string room_id);

}  // namespace halvorsine::room_admin
