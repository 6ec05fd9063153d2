#pragma once

#include <boost/asio/awaitable.hpp>
#include <memory>

#include "core/rpc/listener.hpp"

namespace halvorsine::timeline {
class RoomTimeline;
}

namespace halvorsine::sending {

// Sends, for every typing notice that sync stores for the timeline's room, the other users who
// are typing (the own user left out), each with their stored display name. Nothing goes out
// before the first notice after the start. Ends when the account's room store goes.
boost::asio::awaitable<void> watch_typing_task(std::shared_ptr<timeline::RoomTimeline> timeline,
                                               rpc::Listener listener);

}  // namespace halvorsine::sending
