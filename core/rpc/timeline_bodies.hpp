#pragma once

// The bodies of the reading side of timelines: building `RoomTimeline` objects, watching their
// entries, paginating and loading reply details.

#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>

#include "core/records/timeline_kind.hpp"
#include "core/rpc/core_error.hpp"
#include "core/rpc/listener.hpp"
#include "core/rpc/live_classes.hpp"
#include "core/rpc/result_encoding.hpp"
#include "sdk/expected.hpp"

namespace halvorsine::rpc {

using TimelineOutcome = boost::asio::awaitable<Expected<std::shared_ptr<RoomTimeline>, CoreError>>;

TimelineOutcome rpc_client_timeline_of(std::shared_ptr<HalvorClient> client, std::string room_id,
                                       records::TimelineKind kind);
TimelineOutcome rpc_client_timeline(std::shared_ptr<HalvorClient> client, std::string room_id);

// Start the timeline's entry stream for `listener`.
void rpc_room_timeline_watch(std::shared_ptr<RoomTimeline> timeline, Listener listener);

boost::asio::awaitable<Expected<bool, CoreError>> rpc_room_timeline_paginate_back(
    std::shared_ptr<RoomTimeline> timeline, std::uint16_t count);
boost::asio::awaitable<Expected<bool, CoreError>> rpc_room_timeline_paginate_forward(
    std::shared_ptr<RoomTimeline> timeline, std::uint16_t count);
boost::asio::awaitable<Expected<NullResult, CoreError>> rpc_room_timeline_load_reply_details(
    std::shared_ptr<RoomTimeline> timeline, std::string event_id);

}  // namespace halvorsine::rpc
