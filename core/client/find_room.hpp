#pragma once

#include <memory>
#include <string_view>

#include "core/rpc/core_error.hpp"
#include "sdk/client/client.hpp"
#include "sdk/client/room.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::client {

// The room `room_id` names, as the client knows it, without a request: `invalidId` for a text
// that is no room id (an alias included), `unknownRoom` with the text as given for a room the
// client does not know.
Expected<std::shared_ptr<sdk::client::Room>, rpc::CoreError> find_room(
    const sdk::client::Client& client, std::string_view room_id);

}  // namespace halvorsine::client
