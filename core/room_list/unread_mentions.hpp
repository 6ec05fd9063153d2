#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/client/client_state.hpp"
#include "core/records/unread_mention.hpp"
#include "core/rpc/core_error.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::room_list {

// The unread messages of one room that mention the user, newest first, at most `limit`, from
// the cached events, the user's receipts and the push rules only (the same scan as the room
// list's unread counts). A muted room has none. Fails only for a room id that does not parse
// or names a room the client does not know.
boost::asio::awaitable<Expected<std::vector<records::UnreadMention>, rpc::CoreError>>
unread_mentions(std::shared_ptr<client::ClientState> state, std::string room_id,
                std::uint32_t limit);

}  // namespace halvorsine::room_list
