#pragma once

#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <memory>

#include "core/client/client_state.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/room_filter_channel.hpp"

namespace halvorsine::room_list {

// The live room list of one `watchRooms` listener: the client's rooms that pass the current
// filter, newest activity first, cut to `page_size`, each change sent as one array of list
// diffs of room summaries. Starts with the filter that shows every room; each filter taken from
// `filters` resets the list; a change of the joined spaces rebuilds a filter that names a space.
// Without a running sync it logs "room list stream failed: " and the error, and sends nothing.
boost::asio::awaitable<void> room_list_stream_task(std::shared_ptr<client::ClientState> state,
                                                   std::size_t page_size,
                                                   rpc::RoomFilterReceiver filters,
                                                   rpc::Listener listener);

}  // namespace halvorsine::room_list
