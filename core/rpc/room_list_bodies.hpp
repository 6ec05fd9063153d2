#pragma once

// The bodies of the room-list methods of `HalvorClient`: the live room list and the space
// lists, and the unread mentions of one room.

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/unread_mention.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

// Makes the room list's filter channel, registers its sending end as the listener's control and
// starts the room list.
void rpc_client_watch_rooms(std::shared_ptr<HalvorClient> client, std::size_t page_size,
                            Listener listener);
// The joined spaces that no other joined space lists as a child.
void rpc_client_watch_spaces(std::shared_ptr<HalvorClient> client, Listener listener);
// Every joined space.
void rpc_client_watch_all_spaces(std::shared_ptr<HalvorClient> client, Listener listener);

boost::asio::awaitable<Expected<std::vector<records::UnreadMention>, CoreError>>
rpc_client_unread_mentions(std::shared_ptr<HalvorClient> client, std::string room_id,
                           std::uint32_t limit);

}  // namespace halvorsine::rpc
