#pragma once

// Per-room account data of any type: read from the local store, written to the homeserver.
// Neither the type nor the content is interpreted.

#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/records/shared_json.hpp"
#include "core/rooms/core_result.hpp"
#include "sdk/client/client.hpp"
#include "sdk/rooms/room_store.hpp"

namespace halvorsine::room_admin {

// The content of the room's stored event of `type`; none when the store holds none, holds
// one that is not JSON, or one without content. Blocking.
Expected<std::optional<records::SharedJson>, sdk::Error> stored_room_account_data(
    sdk::rooms::RoomStore& store, const std::string& room_id, const std::string& type);

// As the store holds it now: a write shows here once sync has brought it back.
boost::asio::awaitable<Expected<std::optional<records::SharedJson>, rpc::CoreError>>
room_account_data(std::shared_ptr<sdk::client::Client> client, std::string room_id,
                  std::string type);

// Replaces the whole document of `type` for the room.
boost::asio::awaitable<rooms::CoreResult> set_room_account_data(
    std::shared_ptr<sdk::client::Client> client, std::string room_id, std::string type,
    records::SharedJson content);

}  // namespace halvorsine::room_admin
